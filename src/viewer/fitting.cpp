/*
 * Computes display sizes and progress percentages, and checks that a requested part lies inside a
 * picture. The functions share no state; FitSize works in 64 bits and narrows to int only after
 * clamping.
 */
#include "viewer/fitting.h"

#include <algorithm>

Size FitSize(std::int64_t W, std::int64_t H, Size Client)
{
    // A client side of 0 or less counts as 1, which keeps the divisions below defined.
    const std::int64_t Cw = std::max(Client.Width, 1);
    const std::int64_t Ch = std::max(Client.Height, 1);
    // The ratios are stored as doubles; the quotient is formed from them at
    // extended precision and cut toward zero.
    const double Ky = static_cast<double>(H) / static_cast<double>(Ch);
    // The larger ratio limits the scale: 100 x 50 in 400 x 400 gives Kx 0.25 and Ky 0.125, so
    // Height becomes 50 / 0.25 = 200.
    const double Kx = static_cast<double>(W) / static_cast<double>(Cw);
    std::int64_t Width = Cw;
    std::int64_t Height = Ch;
    if (Kx > Ky)
        Height = static_cast<std::int64_t>(static_cast<long double>(H) / static_cast<long double>(Kx));
    else
        Width = static_cast<std::int64_t>(static_cast<long double>(W) / static_cast<long double>(Ky));
    auto Side = [](std::int64_t V) { return static_cast<int>(std::clamp<std::int64_t>(V, 1, INT32_MAX)); };
    return {Side(Width), Side(Height)};
}

bool FitsClient(std::int64_t W, std::int64_t H, Size Client)
{
    return Client.Width >= W && Client.Height >= H;
}

int PercentAfterRow(std::int64_t Y, std::int64_t H)
{
    if (H <= 1)
        return 100;
    // The product is cut before the subtraction, so the percentage rounds up: H 4 and Y 1 give 100
    // - 33 = 67.
    const double P = 100.0 / static_cast<double>(H - 1);
    return 100 - static_cast<int>(static_cast<long double>(Y) * static_cast<long double>(P));
}

Fragment WholeImage(const ImageGeometry& Geometry)
{
    return {0, 0, Geometry.Width, Geometry.Height};
}

std::string PartProblem(const ImageGeometry& Geometry, const Fragment& Part)
{
    const bool Inside = 0 <= Part.Left && Part.Left < Part.Right && Part.Right <= Geometry.Width && 0 <= Part.Top &&
                        Part.Top < Part.Bottom && Part.Bottom <= Geometry.Height;
    if (!Inside)
        return "The fragment " + std::to_string(Part.Left) + "," + std::to_string(Part.Top) + "," +
               std::to_string(Part.Right) + "," + std::to_string(Part.Bottom) + " does not lie inside the picture of " +
               std::to_string(Geometry.Width) + " x " + std::to_string(Geometry.Height) + " pixels.";
    // A part starting inside a byte must have Left rounded down first, as LoadMonoAveraged does:
    // column 13 becomes 8.
    if (Geometry.BitCount == 1 && Part.Left % 8 != 0)
        return "A fragment of a 1-bit picture starts at a multiple of 8 columns, not at column " +
               std::to_string(Part.Left) + ".";
    return {};
}
