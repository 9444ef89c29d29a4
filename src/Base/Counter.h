#pragma once
// The order of battle (the fixed tree of formations, leaders, units, wagons and gunboats read from
// an order-of-battle file) and the counters that stand for its items on the map.

#include "common/addons/lib/Auxiliary.h"
#include "common/addons/lib/List.h"

#include <iosfwd>
#include <memory>
#include <vector>

class CompoundItem;
class Item;

// Item kinds as Item::Type answers them; a formation's kind is its echelon.
constexpr int ItemArmy = 0;
constexpr int ItemCorps = 1;
constexpr int ItemDivision = 2;
constexpr int ItemBrigade = 3;
constexpr int ItemLeader = 4;
constexpr int ItemUnit = 5;
constexpr int ItemSupply = 6;
constexpr int ItemGunboat = 7;

// Arms of a combat unit.
constexpr int ArmNone = -1;
constexpr int ArmInfantry = 0;
constexpr int ArmArtillery = 1;
constexpr int ArmCavalry = 2;
constexpr int ArmHorseArtillery = 3;

// The order-of-battle check sum: cleared by OB::Clear, grown by every item reader.
extern int _ob_check_sum;

using ItemList = std::vector<std::unique_ptr<Item>>;

// One node of the order of battle; formations own their children, the OB the top-level items.
class Item
{
public:
    Item(int side, CompoundItem *parent, bool strength_points);
    Item(const Item &) = delete;
    Item &operator=(const Item &) = delete;
    virtual ~Item();

    virtual int Type() const = 0;
    [[nodiscard]] virtual bool Read(std::istream &in) = 0;
    virtual bool Write(std::ostream &out, int depth) const = 0;
    virtual int Subtype() const;
    virtual Item *Resolve(std::istream &in);
    virtual bool FindPath(const Item *target, std::vector<int> &path) const;
    virtual void CollectAll(List<Item *> &list);
    virtual void CollectFormations(List<Item *> &list);
    virtual void CollectByName(const char *text, List<Item *> &list);
    virtual void CollectLeaders(int side, List<Item *> &list);
    virtual int Strength() const;
    virtual int Count() const;
    virtual int Rating() const;
    virtual char WeaponCode() const;
    virtual int Arm() const;
    virtual bool HasGuns() const;
    virtual Item *FirstChild() const;
    virtual bool IsCombatOrLeader() const;
    virtual bool IsEmplaced() const;
    virtual bool HasLeader() const;
    virtual bool IsAllCavalry() const;

    // Skips one separating character and takes the rest of the line, adding it to the check sum.
    [[nodiscard]] bool ReadName(std::istream &in);
    bool IsFormation() const { return Type() <= ItemBrigade; }
    // Formations between this item and the top (0 for a top-level item).
    int Depth() const;
    // The picture cell of the information panel: a leader's portrait is its extra value, a unit's
    // or gunboat's picture its art variant.
    int PictureNumber() const;

    // The item has a parent and is that parent's first child.
    static bool IsCommander(const Item *item);
    // Walking up from the item, itself first, meets the formation.
    static bool Contains(const Item *formation, const Item *item);

    int _side;
    String _name;
    CompoundItem *_parent;
    int _extra;
    bool _strength_points;

protected:
    // Writes the depth's tabs and the kind token.
    void WriteHead(std::ostream &out, int depth, const char *token) const;
    void WriteName(std::ostream &out) const;
};

// Army, corps, division or brigade; the first child is by convention its commander.
class CompoundItem : public Item
{
public:
    CompoundItem(int side, int echelon, CompoundItem *parent, bool strength_points);
    ~CompoundItem() override;

    int Type() const override { return _echelon; }
    [[nodiscard]] bool Read(std::istream &in) override;
    bool Write(std::ostream &out, int depth) const override;
    Item *Resolve(std::istream &in) override;
    bool FindPath(const Item *target, std::vector<int> &path) const override;
    void CollectAll(List<Item *> &list) override;
    void CollectFormations(List<Item *> &list) override;
    void CollectByName(const char *text, List<Item *> &list) override;
    void CollectLeaders(int side, List<Item *> &list) override;
    Item *FirstChild() const override;
    bool HasLeader() const override;
    bool IsAllCavalry() const override;

    int _echelon;
    ItemList _children;
};

class Leader : public Item
{
public:
    Leader(int side, CompoundItem *parent);

    int Type() const override { return ItemLeader; }
    [[nodiscard]] bool Read(std::istream &in) override;
    bool Write(std::ostream &out, int depth) const override;
    void CollectLeaders(int side, List<Item *> &list) override;
    int Strength() const override { return _command; }
    int Rating() const override { return _leadership; }
    bool IsCombatOrLeader() const override { return true; }

    int _command;
    int _leadership;
};

class UnitItem : public Item
{
public:
    UnitItem(int side, CompoundItem *parent, bool strength_points);

    int Type() const override { return ItemUnit; }
    [[nodiscard]] bool Read(std::istream &in) override;
    bool Write(std::ostream &out, int depth) const override;
    int Subtype() const override { return _art; }
    int Strength() const override { return _strength; }
    int Rating() const override { return _quality; }
    char WeaponCode() const override { return _weapon; }
    int Arm() const override { return _arm; }
    bool HasGuns() const override;
    bool IsCombatOrLeader() const override { return true; }
    bool IsEmplaced() const override { return _emplaced; }

    int _strength;
    int _quality;
    int _arm;
    char _weapon;
    int _art;
    bool _emplaced;
};

class SupplyType : public Item
{
public:
    SupplyType(int side, CompoundItem *parent, bool strength_points);

    int Type() const override { return ItemSupply; }
    [[nodiscard]] bool Read(std::istream &in) override;
    bool Write(std::ostream &out, int depth) const override;
    int Strength() const override { return _supplies; }

    int _supplies;
};

class Gunboat : public Item
{
public:
    Gunboat(int side, CompoundItem *parent, int boats);

    int Type() const override { return ItemGunboat; }
    [[nodiscard]] bool Read(std::istream &in) override;
    bool Write(std::ostream &out, int depth) const override;
    int Subtype() const override { return _art; }
    int Strength() const override { return _strength; }
    int Count() const override { return _boats; }
    int Rating() const override { return _quality; }
    char WeaponCode() const override { return _weapon; }
    bool HasGuns() const override { return true; }
    bool IsCombatOrLeader() const override { return true; }

    int _strength;
    int _boats;
    int _quality;
    char _weapon;
    int _art;
};

// A new item for a kind token ("A", "C", "D", "B", "L", "U", "S", "G", "G.n"), or null with the
// read-error flag set for any other token.
std::unique_ptr<Item> NewItem(int side, const char *token, CompoundItem *parent,
                              bool strength_points);
// The n-th item of the list (from 1), continued through a dotted path by Item::Resolve.
Item *ListSpecIn(const ItemList &items, std::istream &in);

const char *StrengthUnitName(const Item *item, int n);
const char *UnitKindName(const Item *item);
String ItemExtraText(const Item *item);
double GunboatFactor(const Item *item, int boats);

// The order of battle of both sides.
class OB
{
public:
    // The version the writer writes; older files give strengths in strength points.
    static constexpr int WriterVersion = 3;
    // Item paths in files are single words of at most this many characters.
    static constexpr int MaxPathLength = 255;

    OB();
    OB(const OB &) = delete;
    OB &operator=(const OB &) = delete;
    ~OB();

    void Clear();
    // Reads a whole file; on failure the previous contents stay and the read-error flag is set.
    [[nodiscard]] bool Read(std::istream &in);
    bool Write(std::ostream &out) const;

    // The item a dotted path such as 2.1.3 names; null and the read-error flag when none.
    Item *FindItem(const char *text) const;
    // The first item in tree order, formations included, whose name is exactly the text.
    Item *FindItemByName(const char *name) const;
    // A dotted path when the text is one, else a name; never touches the read-error flag.
    Item *FindItemByPathOrName(const char *text) const;
    // The dotted path of the item, "0" when it is not in this order of battle.
    String PathOf(const Item *item) const;

    void CollectAll(List<Item *> &list) const;
    void CollectFormations(List<Item *> &list) const;
    void CollectByName(const char *text, List<Item *> &list) const;

    Item *SupplyItem(int side) const;

    int _version;
    ItemList _items;
    Item *_supply[2];
};

// Reads one item path word; a word over OB::MaxPathLength characters fails the stream and sets the
// read-error flag.
[[nodiscard]] bool ReadItemPath(std::istream &in, std::string &path);
