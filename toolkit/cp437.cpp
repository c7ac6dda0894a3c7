// Code page 437: one table of each byte's Unicode glyph (1..31 and 127 use
// their pictures); the UTF-8 strings and the way back are built from it when
// compiling.
#include "toolkit/cp437.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace kelbo {

namespace {

// Indexed by the byte itself, so the order of the entries is the encoding. Bytes 0 and 32 both
// hold a blank; the checks below refuse any other glyph that appears twice.
constexpr char32_t kUnicode[256] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Every glyph lies in the Basic Multilingual Plane: at most three bytes.
struct Utf8Glyph {
  // Zeroed, and at most three bytes are filled, so a NUL ends each glyph and bytes can be handed
  // out as a C string.
  char bytes[4] = {};
};

// Picks the length by the size of cp: 0xE9 becomes C3 A9, and 0x2588 becomes E2 96 88. There is no
// four-byte form; the assertion on kBack's last entry keeps the table within reach of these three
// branches.
constexpr Utf8Glyph EncodeUtf8(char32_t cp) {
  Utf8Glyph g;
  if (cp < 0x80) {
    g.bytes[0] = static_cast<char>(cp);
  } else if (cp < 0x800) {
    g.bytes[0] = static_cast<char>(0xC0 | (cp >> 6));
    g.bytes[1] = static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    g.bytes[0] = static_cast<char>(0xE0 | (cp >> 12));
    g.bytes[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    g.bytes[2] = static_cast<char>(0x80 | (cp & 0x3F));
  }
  return g;
}

constexpr std::array<Utf8Glyph, 256> kUtf8 = [] {
  std::array<Utf8Glyph, 256> t{};
  for (std::size_t b = 0; b < 256; ++b) t[b] = EncodeUtf8(kUnicode[b]);
  return t;
}();

// One entry of the reverse table: a glyph and the byte that shows it.
struct Back {
  char32_t cp;
  std::uint8_t byte;
};

// Sorted by glyph. Byte 0 is left out: its blank reads back as 32.
constexpr std::array<Back, 255> kBack = [] {
  std::array<Back, 255> t{};
  // Shifted down by one, since byte 0 has no entry: bytes 1 to 255 fill places 0 to 254.
  for (std::size_t b = 1; b < 256; ++b) t[b - 1] = {kUnicode[b], static_cast<std::uint8_t>(b)};
  // Cp437FromUnicode searches by halves and needs this order, as do the two checks on neighbours
  // and on the last entry.
  std::sort(t.begin(), t.end(), [](const Back& x, const Back& y) { return x.cp < y.cp; });
  return t;
}();

// Equal glyphs would be neighbours after the sort, so comparing adjacent entries finds any pair.
// With such a pair the search would give back just one of the two bytes.
static_assert(std::adjacent_find(kBack.begin(), kBack.end(), [](const Back& x, const Back& y) {
                return x.cp == y.cp;
              }) == kBack.end(),
              "two bytes show the same glyph");
// The last entry is the largest after the sort, so it speaks for the whole table.
static_assert(kBack.back().cp < 0x10000, "a glyph outside the Basic Multilingual Plane");
// Cp437ToAscii returns bytes 32 to 126 unchanged and relies on this.
static_assert([] {
  for (char32_t b = 32; b < 127; ++b)
    if (kUnicode[b] != b) return false;
  return kUnicode[0] == U' ';
}(), "printable ASCII must stay itself, and byte 0 a blank");

}  // namespace

char32_t Cp437ToUnicode(std::uint8_t ch) { return kUnicode[ch]; }
// The pointer leads into a constant table, so it stays valid for the whole run and is not to be
// freed. Byte 0 gives " ", not an empty string.
const char* Cp437ToUtf8(std::uint8_t ch) { return kUtf8[ch].bytes; }
// Gives -1 for a code point the page cannot show. Control codes are among these: bytes 1 to 31 and
// 127 are listed under their pictures, so U+000A finds nothing, while U+263A gives 1.
int Cp437FromUnicode(char32_t cp) {
  const auto* it = std::lower_bound(kBack.begin(), kBack.end(), cp,
                                    [](const Back& x, char32_t c) { return x.cp < c; });
  // lower_bound stops at the first glyph not below cp, which may be a larger one or the end, so
  // both are tested, the end before the entry is read.
  return it != kBack.end() && it->cp == cp ? it->byte : -1;
}

// Sorts box glyphs by shape and drops their weight: single, double and mixed lines share a class,
// as 218, 201, 213 and 214 do for the top left corner.
LineDrawing Cp437LineDrawing(std::uint8_t ch) {
  switch (ch) {
    case 196: case 205: return LineDrawing::kHorizontal;
    case 179: case 186: return LineDrawing::kVertical;
    case 218: case 201: case 214: case 213: return LineDrawing::kTopLeft;
    case 191: case 187: case 183: case 184: return LineDrawing::kTopRight;
    case 192: case 200: case 211: case 212: return LineDrawing::kBottomLeft;
    case 217: case 188: case 189: case 190: return LineDrawing::kBottomRight;
    // The side tees are named for where the upright stands: 195 has it on the left with its arm
    // pointing right. kTeeUp and kTeeDown are named for where the arm points.
    case 195: case 204: case 199: case 198: return LineDrawing::kTeeLeft;
    case 180: case 185: case 182: case 181: return LineDrawing::kTeeRight;
    case 193: case 202: case 207: case 208: return LineDrawing::kTeeUp;
    case 194: case 203: case 209: case 210: return LineDrawing::kTeeDown;
    case 197: case 206: case 215: case 216: return LineDrawing::kCross;
    case 176: case 177: case 178: return LineDrawing::kShade;
    case 219: case 220: case 223: case 221: case 222: return LineDrawing::kBlock;
    default: return LineDrawing::kNone;
  }
}

// Chooses the nearest look in plain ASCII, one character for each byte so that columns keep their
// place. What has no likeness, such as the half blocks 220 to 223, becomes a blank.
char Cp437ToAscii(std::uint8_t ch) {
  if (ch >= 32 && ch < 127) return static_cast<char>(ch);
  switch (ch) {
    case 16: case 26: return '>';
    case 17: case 27: return '<';
    case 24: case 30: return '^';
    case 25: case 31: return 'v';
    case 250: case 249: case 7: return '.';
    case 254: return '#';
    case 176: case 177: case 178: case 219: return '#';
    // These must be settled before the range test below: 186, 196 and 205 lie within 180 to 218
    // and would otherwise turn into '+'.
    case 196: case 205: return '-';
    case 179: case 186: return '|';
    default:
      break;
  }
  // With the straight lines gone, the corners, tees and crosses are left here.
  if (ch >= 180 && ch <= 218) return '+';
  if (ch >= 128 && ch <= 165) {
    // Accented letters: their base letter.
    static constexpr char kBase[] = "CueaaaaceeeiiiAAEaAooouuyOUcLYPfaiounN";
    // kBase holds 38 characters, one for each byte from 128 to 165, so the range test and the
    // string must change together. Byte 130 takes the 'e' at place 2. Currency signs sit among the
    // letters: 156 gives 'L'.
    return kBase[ch - 128];
  }
  return ' ';
}

}  // namespace kelbo
