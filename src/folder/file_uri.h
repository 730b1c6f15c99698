#pragma once

// File names given as URIs, as file managers hand them to a thumbnailer
// ("file:///home/me/My%20Scans/x.bmp"). No Qt: kavelin-render uses this.

#include <optional>
#include <string>

// Whether Text is a URI rather than a path: a scheme (a letter, then letters,
// digits, "+", "-" or "."), then "://"; or "file:/" (the scheme in any case),
// a file URI without an authority. A path that would read so is given as
// "./" followed by it.
bool IsUri(const std::string& Text);

// The path of the local file that Uri names: "file:" (the scheme in any
// case), then "//" and an empty host or "localhost", or nothing (as in
// "file:/tmp/x.bmp"), then the absolute path with each %XX
// escape turned into the byte it stands for; the bytes need not be valid
// text. Empty when Uri names no local file that way: another scheme, another
// host, no path, a fragment ("#"), a broken escape, or an escaped "/" or NUL,
// which no file name holds. A "?" is a character of the name (file managers
// leave it unescaped). On Windows "file:///C:/x" gives "C:/x".
std::optional<std::string> LocalPathOfUri(const std::string& Uri);
