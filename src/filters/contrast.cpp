#include "filters/contrast.h"

#include <cstddef>

namespace {

// Table[I] = ClampByte(I + (I * Delta) div 255) between the fixed ends. Since
// div truncates toward zero, I - (I * K) div 255 is this with Delta = -K.
void BuildScaleTable(std::int64_t Delta, ToneTable& Table)
{
    Table[0] = 0;
    Table[255] = 255;
    for (std::int64_t I = 1; I < 255; ++I)
        Table[static_cast<std::size_t>(I)] = ClampByte(I + (I * Delta) / 255);
}

bool ApplyStep(Picture& Shown, const ToneTable& Table)
{
    if (!ToTrueColour(Shown))
        return false;
    ApplyToneTable(Shown, Table);
    return true;
}

} // namespace

void BuildIncreaseTable(int K, ToneTable& Table)
{
    BuildScaleTable(K, Table);
}

void BuildDecreaseTable(int K, ToneTable& Table)
{
    BuildScaleTable(-static_cast<std::int64_t>(K), Table);
}

bool IncreaseContrast(Picture& Shown)
{
    ToneTable Table;
    BuildIncreaseTable(ContrastStep, Table);
    return ApplyStep(Shown, Table);
}

bool DecreaseContrast(Picture& Shown)
{
    ToneTable Table;
    BuildDecreaseTable(ContrastStep, Table);
    return ApplyStep(Shown, Table);
}
