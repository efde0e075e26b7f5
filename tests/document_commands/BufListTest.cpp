// The document registry: a snapshot that answers only its valid entries and reuses its buffers.

#include "document/BufList.h"
#include "store/zr_list.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The registry never looks inside the documents, so distinct addresses stand for them.
Buff *Doc(int k)
{
    static char cells[8];
    return reinterpret_cast<Buff *>(&cells[k]);
}

void Refresh(BufList &list, std::initializer_list<const char *> docNames)
{
    BAutolock hold(list);
    int32 i = 0;
    for (const char *name : docNames) {
        list.SetBuff(i, Doc(i));
        list.SetName(i, name);
        i++;
    }
    list.count = i;
}

TEST(BufListTest, NewRegistryIsEmptyAndIsGb)
{
    BufList list;
    EXPECT_EQ(gb, &list);
    EXPECT_STREQ(list.Name(), "BufList");
    EXPECT_EQ(list.BuffAt(0), nullptr);
    EXPECT_EQ(list.NameAt(0), nullptr);
    EXPECT_EQ(list.BuffAt(-1), nullptr);
}

TEST(BufListTest, ShrinkingRefreshHidesOldEntries)
{
    BufList list;
    Refresh(list, {"$Shell", " main.cpp", " main.h"});
    EXPECT_EQ(list.BuffAt(2), Doc(2));
    EXPECT_STREQ(list.NameAt(1), " main.cpp");
    Refresh(list, {"$Shell", "*main.cpp"});
    EXPECT_EQ(list.BuffAt(2), nullptr);   // the old pointer is still stored but not answered
    EXPECT_EQ(list.NameAt(2), nullptr);
    EXPECT_EQ(list.buffs->ItemV(2), static_cast<void *>(Doc(2)));
    EXPECT_STREQ(list.NameAt(1), "*main.cpp");
}

TEST(BufListTest, NamesReuseTheirSlotAndAreCappedAt255Bytes)
{
    BufList list;
    list.SetName(0, "first");
    list.count = 1;
    char *buffer = list.NameAt(0);
    list.SetName(0, "second");
    EXPECT_EQ(list.NameAt(0), buffer);
    EXPECT_STREQ(buffer, "second");

    std::string longName(400, 'n');
    list.SetName(3, longName.c_str());   // grows the list with empty slots
    list.count = 4;
    EXPECT_EQ(std::string(list.NameAt(3)), longName.substr(0, 255));
    EXPECT_EQ(list.NameAt(1), nullptr);  // a slot that never got a name has no buffer
    EXPECT_EQ(list.BuffAt(3), nullptr);
}

TEST(BufListTest, DestroyingTheRegistryClearsGb)
{
    {
        BufList list;
        EXPECT_EQ(gb, &list);
    }
    EXPECT_EQ(gb, nullptr);
}

}  // namespace
