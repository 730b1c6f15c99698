#include "viewer/bmp/run_index.h"

#include "viewer/row_source.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// One code of a run-length file.
struct RunCode
{
    enum class Kind { Pixels, Literal, EndOfLine, EndOfPicture, Move, DataEnd } What = Kind::DataEnd;
    std::uint32_t Count = 0;           // pixels of a run or literal
    std::uint8_t Value = 0;            // a run's index (RLE4: two, high nibble first)
    const std::uint8_t* Literal = nullptr; // a literal's indices, valid until the next code
    std::int64_t Dx = 0, Dy = 0;       // a move
};

// Reads the codes of a run-length file in order from a position on, a block
// at a time.
class CodeReader
{
public:
    // Codes are read a megabyte at a time at most.
    static constexpr std::uint64_t Block = 1 << 20;

    // Expected: how many bytes the codes wanted likely take; the first read
    // asks for no more. Buffer: memory for the reads, kept by the caller from
    // one row to the next.
    CodeReader(RowSource& Source, std::uint64_t Position, bool Rle4, std::uint64_t Expected,
               std::vector<std::uint8_t>& Buffer)
        : FSource(Source), FPosition(Position), FRle4(Rle4), FBuffer(Buffer),
          FSize(static_cast<std::size_t>(std::clamp<std::uint64_t>(Expected, Longest, Block))),
          FFirst(static_cast<std::size_t>(std::min<std::uint64_t>(Expected, Block)))
    {
        if (FBuffer.size() < FSize)
            FBuffer.resize(FSize);
    }

    // Where the next code begins.
    std::uint64_t Position() const { return FPosition; }

    RunCode Next()
    {
        RunCode Code;
        const std::uint8_t* Head = Take(2);
        if (!Head)
            return Code;
        const std::uint8_t Count = Head[0], Value = Head[1];
        if (Count > 0) {
            Code.What = RunCode::Kind::Pixels;
            Code.Count = Count;
            Code.Value = Value;
            return Code;
        }
        switch (Value) {
        case 0: Code.What = RunCode::Kind::EndOfLine; return Code;
        case 1: Code.What = RunCode::Kind::EndOfPicture; return Code;
        case 2: {
            const std::uint8_t* Move = Take(2);
            if (!Move)
                return Code;
            Code.What = RunCode::Kind::Move;
            Code.Dx = Move[0];
            Code.Dy = Move[1];
            return Code;
        }
        default: {
            // Absolute: the indices, padded to a whole number of 2-byte words.
            const std::size_t Bytes = FRle4 ? (Value + 3u) / 4u * 2u : (Value + 1u) & ~1u;
            Code.Literal = Take(Bytes);
            if (!Code.Literal)
                return Code;
            Code.What = RunCode::Kind::Literal;
            Code.Count = Value;
            return Code;
        }
        }
    }

private:
    // The next Count bytes, or null where the file ends before them.
    const std::uint8_t* Take(std::size_t Count)
    {
        if (FFill - FAt < Count) {
            std::memmove(FBuffer.data(), FBuffer.data() + FAt, FFill - FAt);
            FFill -= FAt;
            FAt = 0;
            if (!FEnded) {
                const std::uint64_t From = FPosition + FFill;
                const std::size_t Want = std::min(FSize - FFill, std::exchange(FFirst, FSize));
                const std::size_t Got = From < FSource.Size() ? FSource.ReadAt(From, FBuffer.data() + FFill, Want) : 0;
                FEnded = Got < Want;
                FFill += Got;
            }
            if (FFill < Count)
                return nullptr;
        }
        const std::uint8_t* Bytes = FBuffer.data() + FAt;
        FAt += Count;
        FPosition += Count;
        return Bytes;
    }

    static constexpr std::uint64_t Longest = 260; // the longest code: a literal of 255 indices
    RowSource& FSource;
    std::uint64_t FPosition; // of the byte at FAt
    bool FRle4;
    std::vector<std::uint8_t>& FBuffer;
    std::size_t FSize; // of the buffer that the reads fill
    std::size_t FAt = 0;   // the next unread byte
    std::size_t FFill = 0; // bytes in the buffer
    std::size_t FFirst;    // the most that the next read asks for
    bool FEnded = false;   // the last read reached the end of the file
};

bool IsRle4(const ImageGeometry& G) { return G.Layout.Compression == CompressionRle4; }

} // namespace

LoadResult RunIndex::Build(const ImageGeometry& G, RowSource& Source, LoadProgress& Progress,
                           std::shared_ptr<const RunIndex>& Out, std::int64_t Kept)
{
    auto Index = std::make_shared<RunIndex>();
    std::vector<std::uint8_t> Buffer;
    CodeReader Codes(Source, G.OffBits, IsRle4(G), CodeReader::Block, Buffer);
    const std::uint64_t Total = Source.Size() > G.OffBits ? Source.Size() - G.OffBits : 0;
    Kept = std::max<std::int64_t>(Kept, 1);
    const std::int64_t Spacing = (G.Height + Kept - 1) / Kept;
    // A start is kept again once this many bytes of codes lie behind the
    // last one kept: at most Kept times.
    const std::uint64_t Stretch =
        std::max((Total + static_cast<std::uint64_t>(Kept) - 1) / static_cast<std::uint64_t>(Kept), LeastShare);
    const std::int64_t ColumnLimit = G.Width + 1;
    Index->FSpacing = Spacing;
    // The next start is kept from this row, or from this place, on.
    std::int64_t KeepRow = 0;
    std::uint64_t KeepAt = 0;
    auto Keep = [&](std::uint64_t At, std::int64_t Row, std::int64_t Column) {
        Index->FStarts.push_back({At, static_cast<std::uint32_t>(Row), static_cast<std::uint32_t>(std::min(Column, ColumnLimit))});
        KeepRow = (Row / Spacing + 1) * Spacing;
        KeepAt = At + Stretch;
    };
    Keep(G.OffBits, 0, 0);
    constexpr std::int64_t Steps = 1000; // the progress of the walk, in steps
    std::int64_t Row = 0, Column = 0;
    bool Whole = false; // the codes end the picture, or its last row
    // A new row starts after the end of a line, and after a move up; a move
    // up may land past column 0.
    auto NextRow = [&](std::int64_t Up) {
        Row += Up;
        if (Row >= G.Height)
            return false;
        Index->FLastRow = Row;
        if (Row >= KeepRow || Codes.Position() >= KeepAt)
            Keep(Codes.Position(), Row, Column);
        return true;
    };
    for (std::uint64_t Reported = 0;;) {
        const RunCode Code = Codes.Next();
        bool More = true;
        switch (Code.What) {
        case RunCode::Kind::DataEnd: More = false; break;
        case RunCode::Kind::EndOfPicture: More = false, Whole = true; break;
        case RunCode::Kind::Pixels:
        case RunCode::Kind::Literal: Column += Code.Count; break;
        case RunCode::Kind::EndOfLine:
            Column = 0;
            Whole = !NextRow(1);
            More = !Whole;
            break;
        case RunCode::Kind::Move:
            Column += Code.Dx;
            if (Code.Dy > 0) {
                Whole = !NextRow(Code.Dy);
                More = !Whole;
            }
            break;
        }
        if (!More)
            break;
        const std::uint64_t Done = Codes.Position() - G.OffBits;
        if (Done - Reported >= (1 << 16)) {
            Reported = Done;
            // The walk ends with the codes or with the picture's last row,
            // whichever comes first: its progress is the larger share.
            const double Share = std::max(static_cast<double>(Done) / static_cast<double>(Total),
                                          static_cast<double>(Row) / static_cast<double>(G.Height));
            const std::int64_t Step = std::min(static_cast<std::int64_t>(Share * (Steps - 1)), Steps - 1);
            if (!Progress.Row(Steps - 1 - Step, Steps, true))
                return LoadResult::Stopped;
        }
    }
    Index->FDataEnd = Codes.Position();
    Index->FComplete = Whole ? G.Height : Row;
    Index->FStarts.shrink_to_fit();
    Out = std::move(Index);
    return LoadResult::Done;
}

std::optional<RunIndex::RowStart> RunIndex::StartOf(std::int64_t Row) const
{
    const auto After = std::upper_bound(FStarts.begin(), FStarts.end(), Row,
                                        [](std::int64_t R, const Start& S) { return R < S.Row; });
    if (After == FStarts.begin() || Row > FLastRow)
        return std::nullopt;
    // The codes reach a row only where a start of its stretch is kept: the
    // first one they reach there.
    const Start& From = *(After - 1);
    if (From.Row / FSpacing != Row / FSpacing)
        return std::nullopt;
    return RowStart{From.Offset, From.Row, From.Column, After == FStarts.end() ? FDataEnd : After->Offset};
}

std::uint64_t RunIndex::Bytes() const { return sizeof(RunIndex) + FStarts.capacity() * sizeof(Start); }

void DecodeRunRow(const ImageGeometry& G, RowSource& Source, std::int64_t Row, const std::vector<std::int64_t>& Columns,
                  std::uint32_t* Out, std::vector<std::uint8_t>& Buffer)
{
    std::fill(Out, Out + Columns.size(), Unset);
    const std::int64_t Stored = G.StoredRow(Row);
    const std::optional<RunIndex::RowStart> Start = G.Runs ? G.Runs->StartOf(Stored) : std::nullopt;
    if (!Start || Columns.empty())
        return;
    const bool Rle4 = IsRle4(G);
    CodeReader Codes(Source, Start->Offset, Rle4, Start->End - Start->Offset, Buffer);
    // The codes are walked from the kept start, in stored row At, to the
    // row's own; there the wanted columns are visited in order, as the codes
    // set pixels from left to right: J is the first that no code has passed
    // yet, Want its column. A code that ends before it only moves on; one
    // that reaches it sets the wanted columns it covers and passes over those
    // before its start (which a move right skipped).
    std::int64_t At = Start->StartRow;
    std::int64_t X = Start->Column;
    std::size_t J = 0;
    const std::size_t Wanted = Columns.size();
    std::int64_t Want = Columns[0];
    // The index of pixel K of a run or a literal.
    auto RunIndexAt = [&](const RunCode& Code, std::int64_t K) -> std::uint32_t {
        if (Code.What == RunCode::Kind::Pixels)
            return Rle4 ? (K % 2 == 0 ? Code.Value >> 4 : Code.Value & 15) : Code.Value;
        const std::uint8_t Byte = Code.Literal[Rle4 ? K / 2 : K];
        return Rle4 ? (K % 2 == 0 ? Byte >> 4 : Byte & 15) : Byte;
    };
    for (;;) {
        const RunCode Code = Codes.Next();
        switch (Code.What) {
        case RunCode::Kind::Pixels:
        case RunCode::Kind::Literal: {
            const std::int64_t End = X + Code.Count;
            if (End > Want && At == Stored) {
                do {
                    if (Want >= X)
                        Out[J] = RunIndexAt(Code, Want - X);
                    if (++J == Wanted)
                        return;
                    Want = Columns[J];
                } while (Want < End);
            }
            X = End;
            break;
        }
        case RunCode::Kind::Move:
            X += Code.Dx;
            if (Code.Dy > 0) {
                // The row ends, or a move passes over it: no code sets it.
                if (At == Stored || At + Code.Dy > Stored)
                    return;
                At += Code.Dy;
            }
            break;
        case RunCode::Kind::EndOfLine:
            if (At == Stored)
                return;
            ++At;
            X = 0;
            break;
        default: return; // the picture ends, or the file
        }
    }
}
