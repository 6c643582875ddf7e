/*
 * Builds a made-up game executable in memory and writes it to disk. The constructor starts from
 * zeroed bytes, adds a DOS header and the signature, then turns the two tables of structures and
 * units into records. RecordWriter finds each field by its name in the section catalog and stores
 * the value at the offset the catalog gives; names and file names go into a text area of their
 * own, filled through one running position that both tables share. writeTo then either creates a
 * new file or replaces an old one through a temporary file, using a few small functions that hide
 * the differences between Windows and POSIX.
 */
#include "demo_target.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "schema/reference.h"
#include "schema/section_catalog.h"

#ifdef _WIN32
#include <windows.h>

#include "base/windows_utf16.h"
#endif

namespace tabulith {

namespace {

// ---------------------------------------------------------------------------
// The made-up game data. Names are invented; numbers are in the ranges a
// player would expect of such units and buildings.

// Structure record numbers, for prerequisite bits.
enum StructureNumber : uint8_t {
  // The order is that of the rows in structures[], and each number is also a bit position in the
  // prerequisites. A name added in the middle shifts both, so its row must go to the same place.
  bedrockPad,
  wideBedrockPad,
  grandKeep,
  skiffWorks,
  treadWorks,
  gliderHangar,
  loreChamber,
  troopHall,
  militiaCamp,
  builderBase,
  dewTower,
  spicePress,
  spiceVault,
  watchDome,
  tradeDock,
  mendBay,
  picketWall,
  gunPost,
  missilePost,
};

// Unit record numbers, for weapon types and construction options.
enum UnitNumber : uint8_t {
  // The same order as the rows in units[], whose index becomes the record number that weapon types
  // and construction options refer to.
  sandrunner,
  duneSkiff,
  dustCrawler,
  spiceHauler,
  ridgeWalker,
  stormLancer,
  gravelTank,
  mirageScout,
  thumperRig,
  basaltTank,
  windGlider,
  emberMortar,
  sietchGuard,
  duneRanger,
  skyBarge,
  flintTrooper,
  mesaCrusher,
  hazeDrone,
  baseCrawler,
  duneWyrm,
  // From here to skyTorpedo come the projectiles: records without a film, owners or prerequisites,
  // which the units above name as their weapons.
  emberShell,
  sparkBolt,
  dartRocket,
  glassRound,
  sonicRipple,
  quartzCharge,
  skyTorpedo,
  // Marks an empty place in a weapon or option field. Zero cannot do that, as it is the record
  // number of sandrunner.
  noUnit = 255,
};

// House bits of an Owner byte (bits 6 and 7 stay clear).
constexpr uint8_t harkonnen = 1, atreides = 2, ordos = 4, fremen = 8, sardaukar = 16, mercenary = 32;
// 1, 2 and 4 together give 7.
constexpr uint8_t greatHouses = harkonnen | atreides | ordos;
// 7 with 8, 16 and 32 added gives 63, the highest value that leaves bits 6 and 7 clear.
constexpr uint8_t allHouses = greatHouses | fremen | sardaukar | mercenary;

// Indexes into the sidebar command, movement type and build grid names.
// clang-format off
enum Command : uint8_t {
  // The numbers follow from the position, from cmdAttack as 0 to cmdDestruct as 13, and are stored
  // in the records as they are, so the order is part of the data.
  cmdAttack, cmdMove, cmdRetreat, cmdGuard, cmdAreaGuard, cmdHarvest, cmdReturn,
  cmdStop, cmdAmbush, cmdSabotage, cmdDie, cmdHunt, cmdDeploy,
  cmdDestruct,
};
// clang-format on
enum Movement : uint8_t { foot, tracked, harvester, wheeled, flying, slither };
// Numbered by position as well: grid1x1 is 0 and grid3x3 is 6, the value stored as the foundation
// size.
enum Grid : uint8_t { grid1x1, grid2x1, grid1x2, grid2x2, grid2x3, grid3x2, grid3x3 };

// Sets one bit for each structure named. skiffWorks is 3 and dewTower is 10, so the two give 8 +
// 1024 = 1032. The highest number is 18, well within the 32 bits; a structure numbered 32 or more
// could not be expressed.
constexpr uint32_t structureBits(std::initializer_list<StructureNumber> structures) {
  uint32_t bits = 0;
  for (StructureNumber s : structures) bits |= 1u << s;
  return bits;
}

// The rows of units[] are filled by position, so a member added or moved here means changing every
// row. Neighbours of the same type, such as speed and rateOfFire, can be swapped without the
// compiler noticing.
struct DemoUnit {
  const char* name;
  const char* wsa;  // nullptr: the null reference
  int16_t hitPoints, cost, buildTime, techLevel;
  uint32_t prerequisites;
  uint8_t owners;
  std::array<Command, 4> commands;
  int16_t sight;
  Movement movement;
  int16_t speed, rateOfFire, range, damage;
  UnitNumber weapon;
};

constexpr std::array<Command, 4> fighter = {cmdAttack, cmdMove, cmdRetreat, cmdGuard};
// Shared by the projectile records, which have to fill the four command fields like any other
// unit.
constexpr std::array<Command, 4> missile = {cmdDie, cmdStop, cmdDestruct, cmdDie};

// clang-format off
constexpr DemoUnit units[] = {
    {"Sandrunner", "RUNNER.WSA", 50, 60, 32, 1, structureBits({troopHall}), greatHouses | mercenary, fighter, 2,
     foot, 5, 45, 2, 3, sparkBolt},
    {"Dune Skiff", "SKIFF.WSA", 100, 150, 40, 2, structureBits({skiffWorks}), atreides | ordos | mercenary, fighter,
     2, wheeled, 60, 25, 3, 5, sparkBolt},
    {"Dust Crawler", "CRAWLER.WSA", 160, 250, 56, 3, structureBits({treadWorks}), greatHouses,
     {cmdAttack, cmdMove, cmdRetreat, cmdAreaGuard}, 2, tracked, 25, 40, 4, 20, emberShell},
    {"Spice Hauler", "HAULER.WSA", 150, 300, 64, 2, structureBits({treadWorks, spicePress}), allHouses,
     {cmdHarvest, cmdMove, cmdReturn, cmdStop}, 2, harvester, 20, 0, 0, 0, noUnit},
    {"Ridge Walker", "WALKER.WSA", 60, 120, 40, 6, structureBits({troopHall, watchDome}), ordos,
     {cmdSabotage, cmdMove, cmdRetreat, cmdGuard}, 2, foot, 10, 0, 0, 150, noUnit},
    {"Storm Lancer", "LANCER.WSA", 200, 450, 72, 5, structureBits({treadWorks, watchDome}), harkonnen | atreides,
     fighter, 3, tracked, 20, 80, 9, 75, dartRocket},
    {"Gravel Tank", "GRAVEL.WSA", 300, 300, 64, 4, structureBits({treadWorks}), greatHouses, fighter, 2, tracked, 25,
     60, 4, 25, emberShell},
    {"Mirage Scout", "MIRAGE.WSA", 90, 100, 28, 2, structureBits({skiffWorks}), ordos | sardaukar | mercenary,
     fighter, 3, wheeled, 75, 25, 2, 4, sparkBolt},
    {"Thumper Rig", "THUMPER.WSA", 120, 200, 48, 3, structureBits({skiffWorks, spicePress}), atreides | fremen,
     {cmdMove, cmdStop, cmdDeploy, cmdRetreat}, 1, wheeled, 30, 0, 0, 0, noUnit},
    {"Basalt Tank", "BASALT.WSA", 600, 800, 120, 8, structureBits({grandKeep, treadWorks, loreChamber}), harkonnen,
     {cmdAttack, cmdMove, cmdRetreat, cmdDestruct}, 2, tracked, 10, 80, 5, 60, glassRound},
    {"Wind Glider", "GLIDER.WSA", 100, 500, 64, 5, structureBits({gliderHangar}), greatHouses,
     {cmdMove, cmdReturn, cmdStop, cmdGuard}, 0, flying, 200, 0, 0, 0, noUnit},
    {"Ember Mortar", "MORTAR.WSA", 120, 450, 72, 5, structureBits({treadWorks, watchDome}), greatHouses, fighter, 2,
     tracked, 30, 100, 9, 80, quartzCharge},
    {"Sietch Guard", "SIETCH.WSA", 180, 0, 96, 8, structureBits({grandKeep}), fremen,
     {cmdAttack, cmdMove, cmdAmbush, cmdHunt}, 3,
     foot, 10, 50, 3, 8, sparkBolt},
    {"Dune Ranger", "RANGER.WSA", 110, 100, 50, 3, structureBits({militiaCamp}), fremen | sardaukar | mercenary,
     {cmdAttack, cmdMove, cmdRetreat, cmdHunt}, 2, foot, 8, 50, 3, 6, sparkBolt},
    {"Sky Barge", "BARGE.WSA", 500, 1000, 200, 8,
     structureBits({grandKeep, gliderHangar, loreChamber, spicePress, watchDome, tradeDock, mendBay}),
     sardaukar | mercenary, {cmdMove, cmdStop, cmdReturn, cmdDie}, 1, flying, 120, 0, 0, 0, noUnit},
    {"Flint Trooper", "TROOPER.WSA", 70, 90, 40, 2, structureBits({militiaCamp}), harkonnen | ordos | sardaukar,
     fighter, 2, foot, 6, 60, 5, 10, dartRocket},
    {"Mesa Crusher", "CRUSHER.WSA", 800, 1050, 150, 8,
     structureBits({grandKeep, treadWorks, loreChamber, builderBase, spiceVault, watchDome}), harkonnen,
     {cmdAttack, cmdMove, cmdRetreat, cmdDestruct}, 2, tracked, 10, 80, 5, 90, glassRound},
    {"Haze Drone", "DRONE.WSA", 40, 350, 60, 7, structureBits({gliderHangar, loreChamber}), ordos,
     {cmdAttack, cmdMove, cmdAreaGuard, cmdStop}, 4, flying, 150, 50, 5, 40, skyTorpedo},
    {"Base Crawler", "MOBILE.WSA", 150, 900, 80, 4, structureBits({treadWorks, mendBay}), greatHouses | mercenary,
     {cmdDeploy, cmdMove, cmdRetreat, cmdGuard}, 2, tracked, 20, 0, 0, 0, noUnit},
    {"Dune Wyrm", "WYRM.WSA", 1000, 0, 0, 0, 0, 0, {cmdAmbush, cmdHunt, cmdAttack, cmdStop}, 1, slither, 35, 10,
     1, 300,
     sonicRipple},
    {"Ember Shell", nullptr, 1, 0, 0, 0, 0, 0, missile, 0, wheeled, 250, 0, 5, 25, noUnit},
    {"Spark Bolt", nullptr, 1, 0, 0, 0, 0, 0, missile, 0, wheeled, 250, 0, 3, 4, noUnit},
    {"Dart Rocket", nullptr, 1, 0, 0, 0, 0, 0, missile, 0, flying, 200, 0, 9, 60, noUnit},
    {"Glass Round", nullptr, 1, 0, 0, 0, 0, 0, missile, 0, wheeled, 250, 0, 5, 45, noUnit},
    {"Sonic Ripple", nullptr, 1, 0, 0, 0, 0, 0, missile, 0, foot, 100, 0, 2, 200, noUnit},
    {"Quartz Charge", nullptr, 1, 0, 0, 0, 0, 0, missile, 0, flying, 180, 0, 9, 80, noUnit},
    {"Sky Torpedo", nullptr, 1, 0, 0, 0, 0, 0, missile, 0, flying, 220, 0, 6, 50, noUnit},
};
// clang-format on

struct DemoStructure {
  // Read by position from structures[], like the units. A null name would be stored as a null
  // reference, but each row has one; only the film is left out.
  const char* name;
  const char* wsa;  // nullptr: the null reference
  int16_t hitPoints, cost, buildTime, techLevel;
  uint32_t prerequisites;
  uint8_t owners;
  Grid foundation;
  int16_t powerConsumed;  // negative: the building produces power
  int16_t spiceStorage;
  bool repairs, unitsEnter;
  int16_t weaponDamage;
  // All eight places must be written out. A place left off the list would become 0, which is
  // sandrunner and not an empty option.
  std::array<UnitNumber, 8> options;
  std::array<int16_t, 3> upgradeTechLevels;
  uint8_t upgradesNeeded;
};

constexpr std::array<UnitNumber, 8> buildsNothing = {noUnit, noUnit, noUnit, noUnit, noUnit, noUnit, noUnit, noUnit};

// clang-format off
constexpr DemoStructure structures[] = {
    {"Bedrock Pad", nullptr, 20, 5, 16, 1, structureBits({builderBase}), allHouses, grid1x1, 0, 0, false, false, 0,
     buildsNothing, {0, 0, 0}, 0},
    {"Wide Bedrock Pad", nullptr, 20, 20, 16, 4, structureBits({builderBase}), allHouses, grid2x2, 0, 0, false,
     false, 0, buildsNothing, {0, 0, 0}, 1},
    {"Grand Keep", "KEEP.WSA", 1000, 999, 130, 8,
     structureBits({builderBase, dewTower, spicePress, loreChamber, watchDome, tradeDock}), greatHouses, grid3x3, 80,
     0, false, false, 0, {sietchGuard, duneWyrm, noUnit, noUnit, noUnit, noUnit, noUnit, noUnit}, {0, 0, 0}, 0},
    {"Skiff Works", "SKIFFWRK.WSA", 350, 125, 64, 3, structureBits({builderBase, dewTower, spicePress}), allHouses,
     grid3x2, 20, 0, false, false, 0,
     {duneSkiff, mirageScout, thumperRig, noUnit, noUnit, noUnit, noUnit, noUnit}, {3, 0, 0}, 0},
    {"Tread Works", "TREADWRK.WSA", 600, 300, 96, 4, structureBits({skiffWorks, dewTower}),
     greatHouses | sardaukar | mercenary, grid3x2, 35, 0, false, false, 0,
     {dustCrawler, gravelTank, stormLancer, emberMortar, spiceHauler, baseCrawler, basaltTank, mesaCrusher},
     {4, 5, 7}, 0},
    {"Glider Hangar", "HANGAR.WSA", 500, 400, 96, 5, structureBits({treadWorks, watchDome}), greatHouses, grid3x3, 35,
     0, false, false, 0, {windGlider, hazeDrone, noUnit, noUnit, noUnit, noUnit, noUnit, noUnit}, {6, 0, 0}, 0},
    {"Lore Chamber", "LORE.WSA", 400, 500, 120, 7, structureBits({treadWorks, watchDome}), greatHouses, grid2x3, 40,
     0, false, false, 0, buildsNothing, {0, 0, 0}, 0},
    {"Troop Hall", "TROOPS.WSA", 300, 225, 72, 2, structureBits({dewTower}), greatHouses | mercenary, grid2x2, 10, 0,
     false, true, 0, {sandrunner, ridgeWalker, noUnit, noUnit, noUnit, noUnit, noUnit, noUnit}, {2, 0, 0}, 0},
    {"Militia Camp", "CAMP.WSA", 300, 225, 72, 2, structureBits({dewTower, troopHall}),
     harkonnen | ordos | fremen | sardaukar, grid2x2, 10, 0, false, true, 0,
     {flintTrooper, duneRanger, noUnit, noUnit, noUnit, noUnit, noUnit, noUnit}, {2, 0, 0}, 0},
    {"Builder Base", "BUILDER.WSA", 400, 100, 80, 1, 0, allHouses, grid2x2, 0, 0, false, false, 0,
     buildsNothing, {4, 6, 0}, 0},
    {"Dew Tower", "DEWTOWER.WSA", 200, 300, 48, 1, structureBits({builderBase}), allHouses, grid2x1, -100, 0, false,
     false, 0, buildsNothing, {0, 0, 0}, 0},
    {"Spice Press", "PRESS.WSA", 450, 400, 80, 1, structureBits({builderBase, dewTower}), allHouses, grid3x2, 30,
     1000, false, true, 0, {spiceHauler, noUnit, noUnit, noUnit, noUnit, noUnit, noUnit, noUnit}, {0, 0, 0}, 0},
    {"Spice Vault", "VAULT.WSA", 150, 150, 48, 2, structureBits({spicePress}), allHouses, grid2x2, 5, 1500, false,
     false, 0, buildsNothing, {0, 0, 0}, 0},
    {"Watch Dome", "DOME.WSA", 500, 400, 80, 2, structureBits({dewTower, spicePress}), allHouses, grid1x2, 30, 0,
     false, false, 0, buildsNothing, {0, 0, 0}, 0},
    {"Trade Dock", "DOCK.WSA", 500, 500, 120, 6, structureBits({spicePress, watchDome, gliderHangar}),
     greatHouses | mercenary, grid3x3, 50, 0, false, true, 0,
     {duneSkiff, dustCrawler, spiceHauler, windGlider, baseCrawler, gravelTank, stormLancer, skyBarge},
     {0, 0, 0}, 0},
    {"Mend Bay", "MENDBAY.WSA", 200, 700, 80, 5, structureBits({treadWorks, watchDome}), greatHouses, grid3x2, 20, 0,
     true, true, 0, buildsNothing, {0, 0, 0}, 0},
    {"Picket Wall", nullptr, 50, 50, 40, 4, structureBits({builderBase}), allHouses, grid1x1, 0, 0, false, false, 0,
     buildsNothing, {0, 0, 0}, 0},
    {"Gun Post", "GUNPOST.WSA", 200, 125, 64, 5, structureBits({watchDome}), allHouses, grid1x1, 10, 0, false, false,
     25, buildsNothing, {0, 0, 0}, 0},
    {"Missile Post", "MISSILE.WSA", 200, 250, 96, 6, structureBits({watchDome, gunPost}), allHouses, grid1x1, 15, 0,
     false, false, 50, buildsNothing, {0, 0, 0}, 2},
};
// clang-format on

static_assert(std::size(units) == 27);
// The tables must have as many rows as their enums have records: skyTorpedo is 26 and missilePost
// is 18. A missing or extra row stops the build here, but two rows in the wrong order would pass.
static_assert(std::size(structures) == 19);

// Where the record names and file names go: past every position that a
// record number up to 254 can reach through fieldFileOffset (the last is
// near 218626), below the signature.
constexpr int32_t textAreaStart = 220000;
// The first offset past the text area, which leaves 6000 bytes for all texts with their closing
// zeros. The running position may reach this value but not pass it.
constexpr int32_t textAreaEnd = 226000;

// The size of one DOS page in the "MZ" header's page count.
constexpr int32_t dosPage = 512;

// The catalog slot with this name; a missing name is a fault in this file,
// not in the data.
int32_t slotNamed(int32_t section, const char* name) {
  // The first slot with the name wins. Where several slots share a name, as the building graphics
  // do, the others cannot be reached this way and the caller has to go through the slots itself.
  const Text wanted = Text(name);
  const SectionDef& def = sectionTable[section];
  for (int32_t slot = 0; slot < def.fieldCount; ++slot) {
    if (def.fields[slot].name == wanted) return slot;
  }
  // The exception leaves the DemoTarget constructor, so a misspelt field name shows as soon as an
  // image is built.
  throw std::logic_error(std::string("no field named ") + name);
}

// A small value for the fields nobody has a meaning for: varied, but fixed
// by the section, the record and the slot.
int32_t unknownValue(int32_t section, int32_t entry, int32_t slot, int32_t limit) {
  // For section 0, record 0 and slot 0 this is 3 * 7 * 13 = 273, which gives 1 with a limit of 16
  // and 73 with a limit of 200. It uses no random numbers, so each build of the image has the same
  // bytes.
  return ((entry + 3 + 29 * section) * (slot + 7) * 13) % limit;
}

// Fills the fields of one record by name, each by the size of its type.
class RecordWriter {
 public:
  // Keeps a reference to the image and not a copy, so each value set goes straight into it.
  RecordWriter(DemoTarget& image, int32_t section, int32_t entry) : image_(image), section_(section), entry_(entry) {}

  void set(const char* field, uint32_t value) { setSlot(slotNamed(section_, field), value); }
  void setSlot(int32_t slot, uint32_t value) {
    const int32_t at = fieldFileOffset({section_, entry_, slot});
    // The field's type decides how many bytes are written, so callers need not know its width.
    const int32_t size = fieldSize(sectionTable[section_].fields[slot].type);
    // The choice types of two bytes keep their value in the first byte.
    for (int32_t i = 0; i < size; ++i) image_.setByte(at + i, static_cast<uint8_t>(value >> (8 * i)));
  }
  // The conversion keeps the two's complement pattern, and setSlot cuts it to the field's width. A
  // power value of -100 is 0xFFFFFF9C, stored in two bytes as 9C FF, which reads back as -100.
  void setSigned(const char* field, int32_t value) { set(field, static_cast<uint32_t>(value)); }
  void setText(const char* field, const char* text, int32_t& nextText) {
    const int32_t slot = slotNamed(section_, field);
    // A missing text uses no room in the text area: the field gets the null reference and the
    // position stays where it is.
    if (text == nullptr) {
      image_.setFieldRef(section_, entry_, slot, nullReference);
      return;
    }
    // The text and the reference to it must use the same position, so it moves on only after both
    // are written.
    image_.setText(nextText, text);
    image_.setFieldRefOffset(section_, entry_, slot, nextText);
    // One more than the length, for the zero that the image's setText puts after the text:
    // "Sandrunner" has 10 letters and takes 11 bytes.
    nextText += static_cast<int32_t>(std::strlen(text)) + 1;
    // Checked after the write, but the exception still keeps an image with texts past the area
    // from ever being finished.
    if (nextText > textAreaEnd) throw std::logic_error("demo texts overflow their area");
  }

  // Every slot of a plain number type gets a small made-up value, so no
  // field is left at an implausible zero; named fields are set afterwards.
  void fillUnknowns() {
    const SectionDef& def = sectionTable[section_];
    for (int32_t slot = 0; slot < def.fieldCount; ++slot) {
      const FieldType type = def.fields[slot].type;
      // Fields of other types, such as references and choices, keep the zeros of the new image
      // until they are set by name.
      if (type != FieldType::singleByte && type != FieldType::doubleByte) continue;
      setSlot(slot,
              static_cast<uint32_t>(unknownValue(section_, entry_, slot, type == FieldType::singleByte ? 16 : 200)));
    }
  }

 private:
  DemoTarget& image_;
  int32_t section_;
  int32_t entry_;
};

void writeDosHeader(DemoTarget& image) {
  // Taken from the image itself, so the page counts below stay right if the default size changes.
  const int32_t size = static_cast<int32_t>(image.bytes().size());
  // Writes 16 bits with the low byte first, as the header stores its numbers; higher bits are
  // dropped.
  const auto word = [&image](int32_t offset, int32_t value) {
    image.setBytes(offset, {static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>((value >> 8) & 0xFF)});
  };
  image.setBytes(0, {'M', 'Z'});
  // For a file of 1300 bytes this is 276. A remainder of 0 means that the last page is full, not
  // empty.
  word(2, size % dosPage);                  // bytes in the last page
  // Rounded up, so that a partly filled last page counts: 1300 bytes give 1811 / 512 = 3 pages.
  word(4, (size + dosPage - 1) / dosPage);  // pages in the file
  word(6, 0);                               // relocation entries
  // 32 paragraphs of 16 bytes make a header of 512 bytes, exactly one page.
  word(8, 0x0020);                          // header size in 16-byte paragraphs
  word(10, 0x1A4B);                         // extra paragraphs needed at least
  word(12, 0xFFFF);                         // extra paragraphs wanted at most
  word(14, 0x3A6C);                         // initial SS
  word(16, 0x0800);                         // initial SP
  word(18, 0x0000);                         // checksum, unused
  word(20, 0x0010);                         // initial IP
  word(22, 0x0000);                         // initial CS
  // 28, the first byte after the last header word at 26. The table there is empty, as the count
  // above is 0.
  word(24, 0x001C);                         // relocation table offset
  word(26, 0x0000);                         // overlay number
}

void writeUnits(DemoTarget& image, int32_t& nextText) {
  for (int32_t entry = 0; entry < static_cast<int32_t>(std::size(units)); ++entry) {
    const DemoUnit& u = units[entry];
    RecordWriter record(image, unitsSection, entry);
    // This has to come first. It writes to every plain number slot, so a named field set earlier
    // would be overwritten.
    record.fillUnknowns();
    record.setText("Name code ref.", u.name, nextText);
    record.setText("WSA file code ref.", u.wsa, nextText);
    record.set("Short name ID", static_cast<uint32_t>(40 + entry));
    record.set("Long name ID", static_cast<uint32_t>(140 + entry));
    record.setSigned("Hit points", u.hitPoints);
    record.set("Sidebar icon gfxID", static_cast<uint32_t>(80 + entry));
    record.setSigned("Cost", u.cost);
    record.setSigned("Build Time", u.buildTime);
    record.setSigned("Tech level", u.techLevel);
    record.set("Prerequisites", u.prerequisites);
    // The table has no column for this, so it follows from the tech level: the Haze Drone at level
    // 7 needs one upgrade, the Storm Lancer at level 5 none.
    record.set("Upgrades needed", u.techLevel >= 7 ? 1 : 0);
    for (int n = 0; n < 4; ++n) {
      // The catalog counts the commands from 1 and the array from 0.
      const std::string field = "Sidebar command #" + std::to_string(n + 1);
      record.set(field.c_str(), u.commands[static_cast<size_t>(n)]);
    }
    record.set("Owner", u.owners);
    record.setSigned("Sight", u.sight);
    record.set("Movement type", u.movement);
    record.setSigned("Speed", u.speed);
    // Each unit takes a step of three tiles, with the turret on the one after the body: record 2,
    // the Dust Crawler, has 206 and 207.
    record.set("Unit gfxID", static_cast<uint32_t>(200 + 3 * entry));
    // Only the armed vehicles have a turret of their own; -1 stands for none.
    const bool turret = u.weapon != noUnit && (u.movement == tracked || u.movement == wheeled);
    // Projectiles come out without a turret although they move as wheeled, because their own
    // weapon is noUnit. The Dune Wyrm is armed but slithers, so it gets -1 too.
    record.setSigned("Turret gfxID", turret ? 201 + 3 * entry : -1);
    record.setSigned("Weapon rate of fire", u.rateOfFire);
    record.setSigned("Weapon range", u.range);
    record.setSigned("Weapon damage", u.damage);
    // An unarmed unit stores noUnit, 255, here.
    record.set("Weapon type", u.weapon);
  }
}

void writeStructures(DemoTarget& image, int32_t& nextText) {
  // Needed for the graphics slots below, which are found by walking through the catalog.
  const SectionDef& def = sectionTable[structuresSection];
  for (int32_t entry = 0; entry < static_cast<int32_t>(std::size(structures)); ++entry) {
    const DemoStructure& s = structures[entry];
    RecordWriter record(image, structuresSection, entry);
    record.fillUnknowns();
    record.setText("Name code ref.", s.name, nextText);
    record.setText("WSA file code ref.", s.wsa, nextText);
    record.set("Short name ID", static_cast<uint32_t>(60 + entry));
    record.set("Long name ID", static_cast<uint32_t>(160 + entry));
    record.setSigned("Hit points", s.hitPoints);
    record.set("Sidebar icon gfxID", static_cast<uint32_t>(100 + entry));
    record.setSigned("Cost", s.cost);
    record.setSigned("Build Time", s.buildTime);
    record.setSigned("Tech level", s.techLevel);
    record.set("Prerequisites", s.prerequisites);
    // Counted from 1, while the structure ID below is the record number and starts at 0.
    record.set("Build order", static_cast<uint32_t>(entry + 1));
    record.set("CY upgrades needed", s.upgradesNeeded);
    record.set("Structure ID", static_cast<uint32_t>(entry));
    record.setSigned("Weapon damage", s.weaponDamage);
    record.set("Owner", s.owners);
    record.set("Is repair facility?", s.repairs ? 1 : 0);
    record.set("Units can enter?", s.unitsEnter ? 1 : 0);
    record.setSigned("Spice storage", s.spiceStorage);
    record.setSigned("Power consumed", s.powerConsumed);
    record.set("Foundation size", s.foundation);
    // The six graphics bytes share one name: tile numbers counting up per record.
    uint32_t tile = static_cast<uint32_t>(4 * entry);
    // Each record starts four tiles after the one before and uses six, so neighbours share two:
    // record 2 has 8 to 13, record 3 starts at 12. The last record ends at 77, which still fits a
    // byte.
    for (int32_t slot = 0; slot < def.fieldCount; ++slot) {
      if (def.fields[slot].name == Text("(building graphics)")) record.setSlot(slot, tile++);
    }
    for (int n = 0; n < 8; ++n) {
      const std::string field = "Constr. option #" + std::to_string(n + 1);
      record.set(field.c_str(), s.options[static_cast<size_t>(n)]);
    }
    record.setSigned("1st upgrade techlvl", s.upgradeTechLevels[0]);
    record.setSigned("2nd upgrade techlvl", s.upgradeTechLevels[1]);
    record.setSigned("3rd upgrade techlvl", s.upgradeTechLevels[2]);
  }
}

std::string targetPathIn(const std::string& directory) {
  // An empty directory means the current one: the bare file name is used, since a slash before it
  // would point to the root. A directory that already ends in a slash gets no second one.
  if (directory.empty()) return targetFileName.str();
  if (directory.back() == '/') return directory + targetFileName.str();
  return directory + "/" + targetFileName.str();
}

// The calls the writes below make, by their names on each system: the
// name is UTF-8, the bytes go as they are, and the descriptor stays with
// this process.
#ifdef _WIN32
using FileMode = int;
FileMode creationMode() { return _S_IREAD | _S_IWRITE; }
int createNew(const std::string& path, FileMode mode) {
  // Without _O_BINARY the runtime would put a carriage return before each byte 10 and shift
  // everything after it. _O_EXCL makes the call fail with EEXIST when the name is taken, which
  // writeTo relies on.
  return ::_wopen(toUtf16(path).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, mode);
}
int syncFile(int fd) { return ::_commit(fd); }
// Does nothing and reports success, so that writeTo can go through the same steps on both systems.
int setMode(int, FileMode) { return 0; }
int removeName(const std::string& path) { return ::_wunlink(toUtf16(path).c_str()); }
// Replaces `to` if it exists, as rename() does elsewhere.
int renameOver(const std::string& from, const std::string& to) {
  // Write-through makes the call return only once the move has reached the disk, which is why
  // syncDirectory has nothing to do here.
  if (::MoveFileExW(toUtf16(from).c_str(), toUtf16(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return 0;
  }
  // MoveFileExW does not set errno, but writeTo reads it after a failure. Access denied keeps its
  // meaning, and every other error becomes EIO.
  errno = ::GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO;
  return -1;
}
// The directory entries are written through by MoveFileExW.
void syncDirectory(const std::string&) {}
#else
using FileMode = mode_t;
FileMode creationMode() {
  // umask can be read only by setting it, so it is set to 0 for a moment and the old value put
  // back at once.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  // The permissions an ordinary new file would get: with a mask of 022 the result is 0644.
  return 0666 & ~mask;
}
int createNew(const std::string& path, FileMode mode) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
}
int syncFile(int fd) { return ::fsync(fd); }
// Unlike the mode passed to open, this one is not cut by the umask, so creationMode has to take
// the mask off beforehand.
int setMode(int fd, FileMode mode) { return ::fchmod(fd, mode); }
int removeName(const std::string& path) { return ::unlink(path.c_str()); }
int renameOver(const std::string& from, const std::string& to) { return ::rename(from.c_str(), to.c_str()); }

// Makes a new or renamed directory entry durable. Not every file system can
// sync a directory; those report EINVAL, which is no failure of the write.
void syncDirectory(const std::string& directory) {
  // An empty string is no valid path for open, so the current directory is named as a dot, to
  // match what targetPathIn does with it.
  const int fd = ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A directory that cannot be opened is passed over in silence: the file itself is already
  // complete, so this is not reported as a failed write.
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}
#endif

std::string reason(const std::string& what, const std::string& path, int error) {
  return what + " " + path + ": " + std::strerror(error);
}

// Writes all of `bytes` to `fd` and makes them durable; 0 or the errno.
int writeAll(int fd, const std::vector<uint8_t>& bytes) {
  size_t done = 0;
  // One call may take only part of the bytes, so the loop goes on from where it stopped. An empty
  // image skips it and is only synced.
  while (done < bytes.size()) {
    const auto n =
        ::write(fd, bytes.data() + done, static_cast<unsigned>(std::min<size_t>(bytes.size() - done, 1u << 30)));
    // The cap of 1 GiB per call keeps the count within the unsigned argument and the int result
    // that the Windows call uses, so a large write cannot come back as a negative number.
    if (n < 0) {
      // A signal came before anything was written, so `done` still stands and the same piece is
      // tried again.
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<size_t>(n);
  }
  // Only after a successful sync do the bytes count as written; a signal during it just means
  // another try.
  while (syncFile(fd) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

}  // namespace

// The bytes must exist at full size before anything else, as the header takes its size from them
// and each setter checks against them. Structures go before units, and nextText runs on from one
// to the other, so their texts never overlap.
DemoTarget::DemoTarget() : bytes_(static_cast<size_t>(defaultSize), 0) {
  writeDosHeader(*this);
  setText(signatureOffset, signatureText.view());
  int32_t nextText = textAreaStart;
  writeStructures(*this, nextText);
  writeUnits(*this, nextText);
}

// The other setters all end here. at() throws for an offset past the end, and a negative offset
// turns into a huge number and throws too, so a wrong offset cannot write outside the image.
void DemoTarget::setByte(int32_t offset, uint8_t value) { bytes_.at(static_cast<size_t>(offset)) = value; }

void DemoTarget::setBytes(int32_t offset, std::initializer_list<uint8_t> values) {
  for (uint8_t value : values) setByte(offset++, value);
}

void DemoTarget::setText(int32_t offset, std::string_view text) {
  for (char c : text) setByte(offset++, static_cast<uint8_t>(c));
  // The closing zero is one byte more than the text, so the place must have room for length + 1
  // bytes.
  setByte(offset, 0);
}

void DemoTarget::setFieldByte(int32_t section, int32_t entry, int32_t field, uint8_t value) {
  setByte(fieldFileOffset({section, entry, field}), value);
}

void DemoTarget::setFieldWord(int32_t section, int32_t entry, int32_t field, int32_t value) {
  // Masking keeps the low 16 bits, so negative values work: -2 becomes 0xFFFE and is stored as FE
  // FF.
  const uint32_t word = static_cast<uint32_t>(value) & 0xFFFFu;
  setBytes(fieldFileOffset({section, entry, field}),
           {static_cast<uint8_t>(word & 0xFF), static_cast<uint8_t>(word >> 8)});
}

void DemoTarget::setFieldRef(int32_t section, int32_t entry, int32_t field, Reference ref) {
  // Least significant byte first, as the file stores it.
  setBytes(fieldFileOffset({section, entry, field}), {ref.b[3], ref.b[2], ref.b[1], ref.b[0]});
}

void DemoTarget::setFieldRefOffset(int32_t section, int32_t entry, int32_t field, int32_t offset) {
  // The offset in the file is first turned into the form of reference that the records hold.
  setFieldRef(section, entry, field, offsetToRef(offset));
}

std::string DemoTarget::targetPath(const std::string& directory) { return targetPathIn(directory); }

// Returns true once the file is complete under its final name. On false, `error` holds the
// message; on success it is not touched.
bool DemoTarget::writeTo(const std::string& directory, bool overwrite, std::string& error) const {
  const std::string path = targetPathIn(directory);
  const FileMode mode = creationMode();

  if (!overwrite) {
    // O_EXCL: whatever stands at the name, the user's own game file above
    // all, is never opened for writing here.
    const int fd = createNew(path, mode);
    if (fd < 0) {
      // Saved at once, because building the message may call functions that change errno.
      const int why = errno;
      error = why == EEXIST ? path + " already exists and may be a real game file; it was left untouched"
                            : reason("cannot create", path, why);
      return false;
    }
    const int why = writeAll(fd, bytes_);
    // The file is closed whether or not the write worked. A failure to close counts only if there
    // was none before, so that the first cause is the one reported.
    if (::close(fd) != 0 && why == 0) {
      error = reason("cannot write", path, errno);
      // Removing by name is allowed here because the exclusive create has shown that this call
      // made the file.
      removeName(path);
      return false;
    }
    if (why != 0) {
      error = reason("cannot write", path, why);
      removeName(path);  // the half-written file is ours
      return false;
    }
    // Last, as the content is already on the disk by now and only the new name is left to be made
    // durable.
    syncDirectory(directory);
    return true;
  }

  // Replacing: the new image goes to a temporary name beside the old file
  // and is renamed over it once it is complete, so a failure leaves the old
  // file as it was.
  std::string temporary = path + ".XXXXXX";
  // mkstemp puts the name it chose into the string in place of the six X, so `temporary` is the
  // real name from here on. Being in the same directory as the target, it can be renamed without
  // crossing to another file system.
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) {
    error = reason("cannot create a temporary file beside", path, errno);
    return false;
  }
  // On POSIX systems mkstemp makes a file that only its owner can use, and the rename would carry
  // that over to the target, so the usual permissions are set first.
  int why = setMode(fd, mode) != 0 ? errno : 0;
  // `why` keeps the first error, and each later step runs only while it is 0.
  if (why == 0) why = writeAll(fd, bytes_);
  // The close stands first in the condition, so it happens even after a failure. It must also come
  // before the rename, as Windows does not rename a file that is held open without sharing for it.
  if (::close(fd) != 0 && why == 0) why = errno;
  if (why == 0 && renameOver(temporary, path) != 0) why = errno;
  if (why != 0) {
    // Whichever step failed, the new image is still under its temporary name, so removing that
    // leaves only the old file.
    removeName(temporary);
    error = reason("cannot replace", path, why);
    return false;
  }
  syncDirectory(directory);
  return true;
}

}  // namespace tabulith
