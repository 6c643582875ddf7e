#include "support/modded_demo.h"

namespace tabulith {

const std::vector<DemoEdit>& demoEdits() {
  static const std::vector<DemoEdit> edits = {
      {195956, {0xC8, 0x00}},              // Units 2 Hit points: 200
      {195989, {0x09}},                    // Units 2 Owner: Harkonnen, Fremen
      {195788, {0x07, 0x00, 0x00, 0x00}},  // Units 0 Prerequisites: structures 0, 1, 2
      {195792, {0xFF}},                    // Units 0 Unknown 014: 255
      {196247, {0x7F}},                    // Units 5 Sidebar command #2: its second byte
      {194294, {0xFF}},                    // Structures 3 Constr. option #2: none
      {196392, {0xB2, 0x00, 0xF0, 0x32}},  // Units 7 Name code ref.: offset 228274
      {194948, {0x06}},                    // Structures 10 Foundation size: 3x3
      {196630, {0x04}},                    // Units 9 Movement type: Flying
      {193998, {0x2A}},                    // Structures 0 slot 38, "(building graphics)"
      {198186, {0x00}},                    // Units 26 Weapon type: unit 0
      {195752, {0x07, 0x00}},              // Structures 18 3rd upgrade techlvl: 7
  };
  return edits;
}

DemoTarget moddedDemo() {
  DemoTarget demo;
  for (const DemoEdit& edit : demoEdits()) {
    for (size_t i = 0; i < edit.bytes.size(); ++i) demo.setByte(edit.offset + static_cast<int32_t>(i), edit.bytes[i]);
  }
  return demo;
}

}  // namespace tabulith
