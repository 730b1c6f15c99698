/*
 * Runs tone steps on a picture and folds their tables into one composite, which Match then applies
 * to a strip in a single pass; it therefore relies on the last Run or Replay.
 */
#include "filters/tone_chain.h"

#include "filters/contrast.h"

ToneTable ToneChain::Identity()
{
    ToneTable Table;
    for (int I = 0; I < 256; ++I)
        Table[static_cast<std::size_t>(I)] = static_cast<std::uint8_t>(I);
    return Table;
}

void ToneChain::Apply(Step What, Picture& Shown)
{
    std::optional<ToneTable> Table;
    if (What == Step::Levels) {
        Table = LevelsTable(Shown);
    } else {
        Table.emplace();
        if (What == Step::Increase)
            BuildIncreaseTable(ContrastStep, *Table);
        else
            BuildDecreaseTable(ContrastStep, *Table);
    }
    if (!Table)
        return;
    ApplyToneTable(Shown, *Table);
    // Level already holds the result of the earlier steps, so 10 to 20 followed by 20 to 40
    // becomes 10 to 40.
    for (std::uint8_t& Level : FComposite)
        Level = (*Table)[Level];
}

bool ToneChain::Run(Step What, Picture& Shown)
{
    if (!ToTrueColour(Shown))
        return false;
    Apply(What, Shown);
    FSteps.push_back(What);
    return true;
}

void ToneChain::Replay(Picture& Shown)
{
    // Reset first, or the replayed tables would be stacked on the previous composite.
    FComposite = Identity();
    if (FSteps.empty() || !ToTrueColour(Shown))
        return;
    for (const Step What : FSteps)
        Apply(What, Shown);
}

void ToneChain::Match(Picture& Strip) const
{
    if (!FSteps.empty() && ToTrueColour(Strip))
        ApplyToneTable(Strip, FComposite);
}

void ToneChain::Clear()
{
    FSteps.clear();
    FComposite = Identity();
}
