#include "console/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tabulith {
namespace {

using namespace std::string_literals;
using Codes = std::vector<uint8_t>;

Codes drain(KeyDecoder& decoder) {
  Codes codes;
  while (decoder.hasKey()) codes.push_back(decoder.nextKey());
  return codes;
}

// Everything `bytes` decodes to, taking the keys out only at the end.
Codes decodeWhole(const std::string& bytes) {
  KeyDecoder decoder;
  for (char c : bytes) decoder.feed(static_cast<uint8_t>(c));
  return drain(decoder);
}

// The same, taking every key out as soon as it is there.
Codes decodeByteByByte(const std::string& bytes) {
  KeyDecoder decoder;
  Codes codes;
  for (char c : bytes) {
    decoder.feed(static_cast<uint8_t>(c));
    Codes now = drain(decoder);
    codes.insert(codes.end(), now.begin(), now.end());
  }
  return codes;
}

struct Case {
  const char* what;
  std::string bytes;
  Codes codes;
};

// Sequences as terminals send them, with the PC codes they stand for.
const std::vector<Case> cases = {
    // Characters and control codes.
    {"letter", "a", {'a'}},
    {"space", " ", {32}},
    {"tilde", "~", {'~'}},
    {"tab", "\t", {9}},
    {"Ctrl-C", "\003", {3}},
    {"DEL is Backspace", "\177", {8}},
    {"Ctrl-H is Backspace", "\010", {8}},
    {"CR is Enter", "\r", {13}},
    {"LF is Enter", "\n", {13}},
    {"NUL is Ctrl-@", "\0"s, {0, 3}},
    {"typed ahead", "ab\033[Acd", {'a', 'b', 0, 72, 'c', 'd'}},

    // xterm, CSI and SS3, with and without modifiers.
    {"xterm Up", "\033[A", {0, 72}},
    {"xterm Down", "\033[B", {0, 80}},
    {"xterm Right", "\033[C", {0, 77}},
    {"xterm Left", "\033[D", {0, 75}},
    {"xterm Home", "\033[H", {0, 71}},
    {"xterm End", "\033[F", {0, 79}},
    {"xterm application Up", "\033OA", {0, 72}},
    {"xterm application Left", "\033OD", {0, 75}},
    {"xterm application Home", "\033OH", {0, 71}},
    {"xterm application End", "\033OF", {0, 79}},
    {"xterm Ctrl-Up", "\033[1;5A", {0, 72}},
    {"xterm Shift-Left", "\033[1;2D", {0, 75}},
    {"xterm Alt-Down", "\033[1;3B", {0, 80}},
    {"xterm Ctrl-End", "\033[1;5F", {0, 79}},
    {"xterm Insert", "\033[2~", {0, 82}},
    {"xterm Delete", "\033[3~", {0, 83}},
    {"xterm PgUp", "\033[5~", {0, 73}},
    {"xterm PgDn", "\033[6~", {0, 81}},
    {"xterm Shift-PgUp", "\033[5;2~", {0, 73}},
    {"xterm Ctrl-Delete", "\033[3;5~", {0, 83}},
    {"xterm F1", "\033OP", {0, 59}},
    {"xterm F2", "\033OQ", {0, 60}},
    {"xterm F3", "\033OR", {0, 61}},
    {"xterm F4", "\033OS", {0, 62}},
    {"xterm Shift-F1", "\033[1;2P", {0, 59}},
    {"xterm Ctrl-F4", "\033[1;5S", {0, 62}},
    {"xterm F5", "\033[15~", {0, 63}},
    {"xterm F6", "\033[17~", {0, 64}},
    {"xterm F7", "\033[18~", {0, 65}},
    {"xterm F8", "\033[19~", {0, 66}},
    {"xterm F9", "\033[20~", {0, 67}},
    {"xterm F10", "\033[21~", {0, 68}},
    {"xterm F11", "\033[23~", {0, 133}},
    {"xterm F12", "\033[24~", {0, 134}},
    {"xterm Ctrl-F12", "\033[24;5~", {0, 134}},
    {"Shift-Tab", "\033[Z", {0, 15}},

    // The Linux console.
    {"Linux F1", "\033[[A", {0, 59}},
    {"Linux F3", "\033[[C", {0, 61}},
    {"Linux F5", "\033[[E", {0, 63}},
    {"Linux Home", "\033[1~", {0, 71}},
    {"Linux End", "\033[4~", {0, 79}},
    {"CSI P is F1", "\033[P", {0, 59}},
    {"CSI S is F4", "\033[S", {0, 62}},

    // rxvt and urxvt.
    {"rxvt Home", "\033[7~", {0, 71}},
    {"rxvt End", "\033[8~", {0, 79}},
    {"rxvt Shift-Insert", "\033[2$", {0, 82}},
    {"rxvt Shift-End", "\033[8$", {0, 79}},
    {"rxvt Ctrl-PgUp", "\033[5^", {0, 73}},
    {"rxvt Ctrl-Shift-PgDn", "\033[6@", {0, 81}},
    {"rxvt Shift-Up", "\033[a", {0, 72}},
    {"rxvt Shift-Down", "\033[b", {0, 80}},
    {"rxvt Shift-Right", "\033[c", {0, 77}},
    {"rxvt Shift-Left", "\033[d", {0, 75}},
    {"rxvt Ctrl-Up", "\033Oa", {0, 72}},
    {"rxvt Ctrl-Left", "\033Od", {0, 75}},
    {"rxvt F1", "\033[11~", {0, 59}},
    {"rxvt F4", "\033[14~", {0, 62}},
    {"rxvt Ctrl-F1", "\033[11^", {0, 59}},
    {"rxvt Shift-F11", "\033[23$", {0, 133}},

    // Application keypad.
    {"keypad Enter", "\033OM", {13}},
    {"keypad 0", "\033Op", {'0'}},
    {"keypad 5", "\033Ou", {'5'}},
    {"keypad 9", "\033Oy", {'9'}},
    {"keypad plus", "\033Ok", {'+'}},
    {"keypad minus", "\033Om", {'-'}},
    {"keypad times", "\033Oj", {'*'}},
    {"keypad divide", "\033Oo", {'/'}},
    {"keypad point", "\033On", {'.'}},

    // Alt with letters and digits.
    {"Alt-Q", "\033q", {0, 16}},
    {"Alt-P capital", "\033P", {0, 25}},
    {"Alt-A", "\033a", {0, 30}},
    {"Alt-L capital", "\033L", {0, 38}},
    {"Alt-Z", "\033z", {0, 44}},
    {"Alt-M", "\033m", {0, 50}},
    {"Alt-1", "\0331", {0, 120}},
    {"Alt-9", "\0339", {0, 128}},
    {"Alt-0", "\0330", {0, 129}},
    {"Alt-o lower case", "\033o", {0, 24}},
    {"Alt with other byte", "\033!b", {'b'}},
    {"Alt-Enter", "\033\rb", {'b'}},

    // ESC ESC: the first one is Esc, the second starts anew, so an Esc
    // pressed just before a key and sent with it in one piece (tmux,
    // screen) is Esc and then that key.
    {"Esc then Up", "\033\033[A", {27, 0, 72}},
    {"Esc then Down", "\033\033[B", {27, 0, 80}},
    {"Esc then PgDn", "\033\033[6~", {27, 0, 81}},
    {"Esc then F1", "\033\033OP", {27, 0, 59}},
    {"Esc then Alt-X", "\033\033x", {27, 0, 45}},
    {"three ESC then letter", "\033\033\033k", {27, 27, 0, 37}},
    {"three ESC then Up", "\033\033\033[A", {27, 27, 0, 72}},

    // Pastes give nothing, whatever they hold; the key after one is a key.
    {"paste of a number and Enter", "\033[200~1 2 3\n\033[201~x", {'x'}},
    {"paste of keys and Esc", "\033[200~\033\033[A\033[B\r \003\032\033[201~y", {'y'}},
    {"paste of UTF-8 and high bytes", "\033[200~\u00e9\xff\x80\033[20\033[201\033[201~z", {'z'}},
    {"paste end cut then whole", "\033[200~a\033[201\033[201~b", {'b'}},
    {"two pastes", "\033[200~a\033[201~\033[200~b\033[201~c", {'c'}},
    {"paste end alone", "\033[201~d", {'d'}},

    // Mouse and focus reports give nothing.
    {"X10 mouse click", "\033[M !!x", {'x'}},
    {"X10 mouse far away", "\033[M#\xff\x80y", {'y'}},
    {"X10 mouse bytes that look like keys", "\033[M\033[A z", {' ', 'z'}},
    {"SGR mouse press", "\033[<0;10;5Mz", {'z'}},
    {"SGR mouse release", "\033[<0;10;5mw", {'w'}},
    {"SGR mouse wheel", "\033[<65;200;100Mv", {'v'}},
    {"urxvt mouse", "\033[32;10;5Mu", {'u'}},
    {"focus in", "\033[It", {'t'}},
    {"focus out", "\033[Os", {'s'}},

    // Unknown sequences vanish whole; the next key still comes through.
    {"unknown number", "\033[99~w", {'w'}},
    {"modifyOtherKeys", "\033[27;5;9~a", {'a'}},
    {"device attributes report", "\033[?1;2cq", {'q'}},
    // Replies to queries of other programs that come late: a letter final
    // (c, A) with a private marker (> = <) is never a key.
    {"secondary device attributes, xterm", "\033[>0;276;0cq", {'q'}},
    {"secondary device attributes, VTE", "\033[>65;6800;1cq", {'q'}},
    {"reply with = and A", "\033[=1Aq", {'q'}},
    {"reply with = and c", "\033[=0cq", {'q'}},
    {"reply with < and c", "\033[<1;2cq", {'q'}},
    {"reply with < and C", "\033[<5Cq", {'q'}},
    {"reply with ? and D", "\033[?2Dq", {'q'}},
    {"keypad 5 as CSI E", "\033[1;5Ex", {'x'}},
    {"Linux keypad 5", "\033[Gx", {'x'}},
    {"SS3 keypad 5", "\033OEk", {'k'}},
    {"CSI with intermediate", "\033[1 qr", {'r'}},
    {"Linux form unknown", "\033[[Zy", {'y'}},
    {"no number before tilde", "\033[~v", {'v'}},
    {"overlong CSI", "\033[" + std::string(40, '1') + "~x", {'x'}},
    {"overlong CSI with letter final", "\033[" + std::string(40, ';') + "Ay", {'y'}},
    {"ESC restarts a CSI", "\033[5\033[A", {0, 72}},
    {"control code ends a CSI", "\033[1;\003", {3}},

    // UTF-8 characters become their code page 437 codes.
    {"e acute", "\u00e9", {130}},
    {"light shade", "\u2591", {176}},
    {"double corner", "\u2554", {201}},
    {"y diaeresis", "\u00ff", {152}},
    {"smiling face", "\u263a", {1}},
    {"house", "\u2302", {127}},
    {"no-break space", "\u00a0", {255}},
    {"euro sign has no code", "\u20ac", {}},
    {"check mark has no code", "\u2713x", {'x'}},
    {"four-byte character has no code", "\U0001F600y", {'y'}},
    {"characters in a row", "\u00e9\u00e8a", {130, 138, 'a'}},

    // Invalid UTF-8 is dropped and takes nothing valid with it.
    {"lead byte then letter",
     "\xc3"
     "a",
     {'a'}},
    {"cut character then Up",
     "\xe2\x96"
     "\033[A",
     {0, 72}},
    {"cut character then character", "\xe2\xc3\xa9", {130}},
    {"byte FF",
     "\xff"
     "b",
     {'b'}},
    {"stray continuation",
     "\x80"
     "c",
     {'c'}},
    {"overlong slash",
     "\xc0\xaf"
     "d",
     {'d'}},
    {"overlong three-byte",
     "\xe0\x80\x80"
     "f",
     {'f'}},
    {"surrogate",
     "\xed\xa0\x80"
     "e",
     {'e'}},
    {"beyond U+10FFFF",
     "\xf4\x90\x80\x80"
     "g",
     {'g'}},
    {"C1 control as UTF-8",
     "\xc2\x9b"
     "h",
     {'h'}},
    {"Alt with a UTF-8 character",
     "\033\xc3\xa9"
     "i",
     {'i'}},
};

TEST(KeyDecoderTest, DecodesTerminalSequences) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(decodeWhole(c.bytes), c.codes);
    EXPECT_EQ(decodeByteByByte(c.bytes), c.codes);
  }
}

TEST(KeyDecoderTest, CompleteSequencesNeedNoWait) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KeyDecoder decoder;
    for (char ch : c.bytes) decoder.feed(static_cast<uint8_t>(ch));
    EXPECT_FALSE(decoder.incomplete());
  }
}

TEST(KeyDecoderTest, LoneEscArrivesOnlyAfterTimeout) {
  KeyDecoder decoder;
  decoder.feed(27);
  EXPECT_TRUE(decoder.incomplete());
  EXPECT_FALSE(decoder.hasKey());
  decoder.timeout();
  EXPECT_FALSE(decoder.incomplete());
  EXPECT_EQ(drain(decoder), Codes{27});

  // A second Esc pressed before the first timed out: both are Esc once
  // nothing follows them.
  decoder.feed(27);
  decoder.feed(27);
  EXPECT_TRUE(decoder.incomplete());
  decoder.timeout();
  EXPECT_EQ(drain(decoder), (Codes{27, 27}));

  // Nothing pending: a timeout gives nothing.
  decoder.timeout();
  EXPECT_FALSE(decoder.hasKey());
}

TEST(KeyDecoderTest, TimeoutDropsSequencesCutShort) {
  struct Cut {
    const char* what;
    std::string before;  // fed before the timeout
    std::string after;   // fed after it
    Codes codes;
  };
  const std::vector<Cut> cuts = {
      // The letter after a dropped CSI is a letter, not the end of the CSI.
      {"CSI introducer", "\033[", "A", {'A'}},
      {"CSI with parameters", "\033[1;5", "B", {'B'}},
      {"Linux function prefix", "\033[[", "C", {'C'}},
      {"SS3 with parameters", "\033O5", "P", {'P'}},
      // ESC O alone is the Alt key with a capital O.
      {"ESC O", "\033O", "", {0, 24}},
      {"cut UTF-8",
       "\xc3",
       "\xa9"
       "x",
       {'x'}},
      {"Esc before letter", "\033", "j", {27, 'j'}},
      // A paste whose end never comes ends with the wait, and all of it
      // is dropped.
      {"unterminated paste", "\033[200~12\r\033[A\033[201", "x", {'x'}},
      {"cut mouse report", "\033[M ", "!", {'!'}},
  };
  for (const Cut& cut : cuts) {
    SCOPED_TRACE(cut.what);
    KeyDecoder decoder;
    for (char c : cut.before) decoder.feed(static_cast<uint8_t>(c));
    EXPECT_TRUE(decoder.incomplete());
    decoder.timeout();
    EXPECT_FALSE(decoder.incomplete());
    for (char c : cut.after) decoder.feed(static_cast<uint8_t>(c));
    EXPECT_EQ(drain(decoder), cut.codes);
  }
}

TEST(KeyDecoderTest, APasteAsksForTheLongerWaitUntilItEnds) {
  KeyDecoder decoder;
  EXPECT_EQ(decoder.waitMs(), -1);
  for (char c : std::string("\033[200~")) decoder.feed(static_cast<uint8_t>(c));
  EXPECT_EQ(decoder.waitMs(), KeyDecoder::pasteWaitMs);
  // A paste far longer than any buffer: still nothing.
  for (int i = 0; i < 100000; ++i) decoder.feed(static_cast<uint8_t>("1 2 3\n\033[B"[i % 10]));
  EXPECT_EQ(decoder.waitMs(), KeyDecoder::pasteWaitMs);
  EXPECT_FALSE(decoder.hasKey());
  for (char c : std::string("\033[201~")) decoder.feed(static_cast<uint8_t>(c));
  EXPECT_EQ(decoder.waitMs(), -1);
  EXPECT_FALSE(decoder.incomplete());

  // An ordinary sequence in progress is not a paste.
  decoder.feed(27);
  EXPECT_TRUE(decoder.incomplete());
  EXPECT_EQ(decoder.waitMs(), KeyDecoder::sequenceWaitMs);
  EXPECT_LT(KeyDecoder::sequenceWaitMs, KeyDecoder::pasteWaitMs);
}

// Bytes as they come over a slow link: pieces with the milliseconds of
// quiet before each, the clock given to the decoder as the console gives
// it (pause() with the time since the last byte). A key or a report whose
// bytes come up to 100 ms apart is still one key or one report; a paste
// pauses for up to two seconds and only its end marker ends it; a lone Esc
// acts within 200 ms.
TEST(KeyDecoderTest, PausesBetweenBytesEndOnlyWhatTheyShould) {
  struct Piece {
    int quietBeforeMs;
    std::string bytes;
  };
  struct Timed {
    const char* what;
    std::vector<Piece> pieces;
    Codes codes;
  };
  const std::vector<Timed> timedCases = {
      // Keys.
      {"Right, its CSI 100 ms after the ESC", {{0, "\033"}, {100, "[C"}}, {0, 77}},
      {"Right, every byte 100 ms apart", {{0, "\033"}, {100, "["}, {100, "C"}}, {0, 77}},
      {"F5, its number cut", {{0, "\033[1"}, {100, "5~"}}, {0, 63}},
      {"F1 in SS3, cut after ESC O", {{0, "\033O"}, {100, "P"}}, {0, 59}},
      {"Linux F2, cut in its prefix", {{0, "\033[["}, {100, "B"}}, {0, 60}},
      {"e acute, its UTF-8 bytes 100 ms apart", {{0, "\xc3"}, {100, "\xa9"}}, {130}},
      {"Alt-X, the x 100 ms after the ESC", {{0, "\033"}, {100, "x"}}, {0, 45}},
      {"lone Esc after 200 ms", {{0, "\033"}, {200, "x"}}, {27, 'x'}},
      {"lone Esc, then a whole key", {{0, "\033"}, {200, "\033[A"}}, {27, 0, 72}},
      {"CSI cut by 200 ms: the rest is letters", {{0, "\033["}, {200, "C"}}, {'C'}},
      {"UTF-8 cut by 200 ms", {{0, "\xc3"}, {200, "\xa9x"}}, {'x'}},
      // Mouse and other reports.
      {"X10 click, its three bytes 100 ms late", {{0, "\033[M"}, {100, " 77"}, {0, "k"}}, {'k'}},
      {"X10 click, each byte 100 ms apart",
       {{0, "\033"}, {100, "[M"}, {100, " "}, {100, "7"}, {100, "7"}, {0, "k"}},
       {'k'}},
      {"SGR click cut in a number", {{0, "\033[<0;1"}, {100, "0;5M"}, {0, "k"}}, {'k'}},
      {"SGR release cut before its final", {{0, "\033[<0;10;5"}, {100, "m"}, {0, "k"}}, {'k'}},
      {"secondary device attributes cut", {{0, "\033[>0;27"}, {100, "6;0c"}, {0, "k"}}, {'k'}},
      // Pastes.
      {"paste with 600 ms after its first 7", {{0, "\033[200~7"}, {600, "3\r\033[201~"}, {0, "k"}}, {'k'}},
      {"paste in pieces 100 ms apart",
       {{0, "\033[200~5"}, {100, "0"}, {100, "3"}, {100, "\r"}, {100, "\033[201~"}, {0, "k"}},
       {'k'}},
      {"paste quiet for 1.9 s", {{0, "\033[200~1 2"}, {1900, " 3\r"}, {1900, "\033[201~k"}}, {'k'}},
      {"paste whose start is cut", {{0, "\033[20"}, {100, "0~1\r\033[201~k"}}, {'k'}},
      {"paste whose end is cut", {{0, "\033[200~1\r\033[2"}, {1000, "01~"}, {100, "k"}}, {'k'}},
      {"paste of an ESC and a letter 1 s apart", {{0, "\033[200~\033"}, {1000, "q\033[201~k"}}, {'k'}},
      {"paste whose end was lost, ended by 2 s of quiet", {{0, "\033[200~12\r"}, {2000, "k"}}, {'k'}},
      {"paste ended by the quiet: a late end marker is nothing", {{0, "\033[200~12"}, {2500, "\033[201~k"}}, {'k'}},
  };
  for (const Timed& c : timedCases) {
    SCOPED_TRACE(c.what);
    KeyDecoder decoder;
    Codes codes;
    for (const Piece& piece : c.pieces) {
      decoder.pause(piece.quietBeforeMs);
      for (char byte : piece.bytes) decoder.feed(static_cast<uint8_t>(byte));
      Codes now = drain(decoder);
      codes.insert(codes.end(), now.begin(), now.end());
    }
    EXPECT_FALSE(decoder.incomplete());
    EXPECT_EQ(codes, c.codes);
  }
}

// A pause that ends nothing leaves the decoder as it was; the wait counts
// from the last byte, so a key whose bytes all come just inside it is one key.
TEST(KeyDecoderTest, PausesShorterThanTheWaitChangeNothing) {
  KeyDecoder decoder;
  decoder.pause(10000);
  EXPECT_FALSE(decoder.hasKey());
  decoder.feed(27);
  for (int ms : {0, 1, KeyDecoder::sequenceWaitMs - 1}) {
    decoder.pause(ms);
    EXPECT_TRUE(decoder.incomplete()) << ms;
  }
  decoder.pause(KeyDecoder::sequenceWaitMs);
  EXPECT_EQ(drain(decoder), Codes{27});

  for (char c : std::string("\033[200~")) decoder.feed(static_cast<uint8_t>(c));
  decoder.pause(KeyDecoder::pasteWaitMs - 1);
  EXPECT_TRUE(decoder.incomplete());
  decoder.feed('1');
  decoder.pause(KeyDecoder::pasteWaitMs - 1);
  EXPECT_TRUE(decoder.incomplete());
  decoder.pause(KeyDecoder::pasteWaitMs);
  EXPECT_FALSE(decoder.incomplete());
  EXPECT_FALSE(decoder.hasKey());
}

TEST(KeyDecoderTest, KeepsKeysTypedAheadInOrder) {
  std::string burst;
  Codes expected;
  for (int i = 0; i < 500; ++i) {
    burst += "\033[6~x\r";
    expected.insert(expected.end(), {0, 81, 'x', 13});
  }
  EXPECT_EQ(decodeWhole(burst), expected);
}

}  // namespace
}  // namespace tabulith
