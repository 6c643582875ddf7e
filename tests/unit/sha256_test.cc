/*
 * Checks sha256 against known digests. Each message is hashed in one call, and the digest is
 * turned into lowercase hex so that it can be compared with the expected text and read in a
 * failure.
 */
#include "base/sha256.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tabulith {
namespace {

std::string hex(const Sha256Digest& digest) {
  constexpr char digits[] = "0123456789abcdef";
  std::string text;
  for (uint8_t byte : digest) {
    // The high four bits come first, so byte 0x0a gives "0a" and each byte takes exactly two
    // digits.
    text += digits[byte >> 4];
    text += digits[byte & 15];
  }
  return text;
}

// Takes the characters alone, with no terminating zero, which would change the digest.
std::vector<uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// The messages of FIPS 180-2's examples, and one of each length around the
// block ends (where the padding takes one block or two), against digests
// worked out by Python's hashlib.
TEST(Sha256, KnownDigests) {
  struct Case {
    std::vector<uint8_t> message;
    std::string digest;
  };
  // Byte i holds the value i, so a swapped or skipped byte changes the message. No length used
  // here exceeds 256, so the cast does not wrap.
  auto counting = [](size_t length) {
    std::vector<uint8_t> bytes(length);
    for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(i);
    return bytes;
  };
  // 17 * 256 = 4352 bytes, exactly 68 blocks of 64, so the padding needs a block of its own.
  std::vector<uint8_t> everyByte17Times;
  for (int round = 0; round < 17; ++round) {
    const std::vector<uint8_t> all = counting(256);
    everyByte17Times.insert(everyByte17Times.end(), all.begin(), all.end());
  }
  // Padding adds at least nine bytes: one marker byte and an eight-byte length. 55 + 9 = 64 still
  // fits one block, while 56 needs a second; likewise 119 fits two blocks and 120 needs a third.
  const Case cases[] = {
      {{}, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {bytesOf("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {bytesOf("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {bytesOf("abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrs"
               "tnopqrstu"),
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {std::vector<uint8_t>(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
      {counting(55), "463eb28e72f82e0a96c0a4cc53690c571281131f672aa229e0d45ae59b598b59"},
      {counting(56), "da2ae4d6b36748f2a318f23e7ab1dfdf45acdc9d049bd80e59de82a60895f562"},
      {counting(63), "29af2686fd53374a36b0846694cc342177e428d1647515f078784d69cdb9e488"},
      {counting(64), "fdeab9acf3710362bd2658cdc9a29e8f9c757fcf9811603a8c447cd1d9151108"},
      {counting(65), "4bfd2c8b6f1eec7a2afeb48b934ee4b2694182027e6d0fc075074f2fabb31781"},
      {counting(119), "da18797ed7c3a777f0847f429724a2d8cd5138e6ed2895c3fa1a6d39d18f7ec6"},
      {counting(120), "f52b23db1fbb6ded89ef42a23ce0c8922c45f25c50b568a93bf1c075420bbb7c"},
      {counting(127), "92ca0fa6651ee2f97b884b7246a562fa71250fedefe5ebf270d31c546bfea976"},
      {counting(128), "471fb943aa23c511f6f72f8d1652d9c880cfa392ad80503120547703e56a2be5"},
      {everyByte17Times, "4043ab3659cd61351795c186762a045221774893a97dcc74f6ba3deade65ac03"},
  };
  for (const Case& c : cases) {
    // The trace gives only the length, and two cases are 56 bytes long; the expected digest in the
    // failure tells them apart.
    SCOPED_TRACE(c.message.size());
    EXPECT_EQ(hex(sha256(c.message)), c.digest);
  }
}

}  // namespace
}  // namespace tabulith
