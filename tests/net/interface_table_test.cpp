/*
 * Checks the interface table's lists and walks in two ways: against the running machine through
 * interface_table(), and against a view filled from hand-made rows. The fixture turns m_rows into
 * bindings of m_view, and m_table answers from that view, so a test changes the rows, calls fill()
 * and asks again. Further cases put odd bindings into the view or replace it with one that never
 * advances, to pin down where a walk ends.
 */
#include "framework/net/interface_table.h"

#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <string>
#include <sys/socket.h>
#include <vector>

namespace interface_table_test {

namespace {

    // Takes the text by its length, so zero bytes inside it reach the comparison.
    std::string text_of(const String& text)
    {
        return std::string(text.data(), size_t(text.length()));
    }

    // Copies the list into a vector in the same order, so that one EXPECT_EQ compares count, order
    // and content. The two overloads below supply the conversion for their element type.
    template <typename T, typename F> std::vector<std::string> texts_of(Deque<T>& list, F text)
    {
        std::vector<std::string> out;
        for (int32_t i = 0; i < list.count(); ++i)
            out.push_back(text(*list.at(i)));
        return out;
    }

    std::vector<std::string> texts_of(Deque<String>& list)
    {
        return texts_of(list, [](const String& text) { return text_of(text); });
    }

    std::vector<std::string> texts_of(Deque<IP_Address>& list)
    {
        return texts_of(list, [](const IP_Address& address) { return text_of(address.text_get()); });
    }

    // Two interfaces at indexes 1 and 4: the loopback with 127.0.0.1, and an adapter without IPv4 whose
    // description ends in a zero byte and whose physical address ends in 00.
    class InterfaceTableFixture : public testing::Test {
    protected:
        void SetUp() override
        {
            m_rows.resize(2);
            m_rows[0].index = 1;
            m_rows[0].description = "lo";
            m_rows[0].addresses = { { 127, 0, 0, 1 } };
            m_rows[1].index = 4;
            // The length is given because a plain literal would end at its first zero byte: 21
            // characters and the final zero make 22. The physical address below would even be
            // empty, as it begins with 00.
            m_rows[1].description = std::string("eth0  Gigabit Adapter\0", 22);
            m_rows[1].physical = std::string("\x00\x1A\x2B\x3C\x4D\x00", 6);
            fill();
        }
        // Must follow each change of m_rows; until then m_view still holds the bindings made from
        // the old rows.
        void fill() { snmp_interfaces_fill(m_view, m_rows); }

        std::vector<SNMP_InterfaceRow> m_rows;
        // Declared before m_table, which is constructed over it.
        SNMP_TableView m_view;
        SNMP_InterfaceTable m_table { m_view };
    };

} // namespace

// Depends on the machine having an interface named "lo". The three lists must have the same length
// as the interface count, since entry i of each describes the same interface.
TEST(InterfaceTable, ListsThisMachinesInterfacesInParallel)
{
    SNMP_InterfaceTable& table = interface_table();
    ASSERT_TRUE(table.load());
    Deque<IP_Address> addresses;
    Deque<String> descriptions, physical;
    ASSERT_TRUE(table.interfaces_get(addresses));
    ASSERT_TRUE(table.descriptions_get(descriptions));
    ASSERT_TRUE(table.physical_addresses_get(physical));
    const int32_t count = table.interface_count_get();
    ASSERT_GT(count, 0);
    EXPECT_EQ(addresses.count(), count);
    EXPECT_EQ(descriptions.count(), count);
    EXPECT_EQ(physical.count(), count);
    bool loopback_seen = false;
    for (int32_t i = 0; i < count; ++i) {
        const std::string name = descriptions.at(i)->data();
        const std::string mac = physical.at(i)->data();
        SCOPED_TRACE(name);
        if (name == "lo") {
            loopback_seen = true;
            EXPECT_TRUE(addresses.at(i)->equals(127, 0, 0, 1));
            EXPECT_EQ(mac, "");
        } else if (!mac.empty()) {
            // Upper-case digits without separators, two for each byte, so the length is even.
            EXPECT_EQ(mac.find_first_not_of("0123456789ABCDEF"), std::string::npos);
            EXPECT_EQ(mac.size() % 2, 0u);
        }
    }
    EXPECT_TRUE(loopback_seen);
}

TEST(InterfaceTable, EveryByteOfAPhysicalAddressIsKept)
{
    // Each interface's physical address has 2 digits per byte the system reports, also a last byte 00.
    ifaddrs* list = nullptr;
    ASSERT_EQ(::getifaddrs(&list), 0);
    Deque<String> descriptions, physical;
    interface_table().descriptions_get(descriptions);
    interface_table().physical_addresses_get(physical);
    for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_PACKET)
            continue;
        const auto* link = reinterpret_cast<sockaddr_ll*>(entry->ifa_addr);
        // Skipped because the table gives the loopback an empty physical address, whatever length
        // the system reports for it.
        if (link->sll_hatype == ARPHRD_LOOPBACK)
            continue;
        for (int32_t i = 0; i < descriptions.count(); ++i) {
            // The system's list and the table need not have the same order, so entries are paired
            // by name. A 6-byte address must give 12 digits.
            if (std::string(descriptions.at(i)->data()) == entry->ifa_name) {
                EXPECT_EQ(physical.at(i)->length(), 2 * link->sll_halen) << entry->ifa_name;
            }
        }
    }
    ::freeifaddrs(list);
}

// Both 00 bytes, the first and the last, must show as "00"; a length of 0 gives an empty text.
TEST(InterfaceTable, AnAddressEndingInZeroKeepsAllSixBytes)
{
    const uint8_t mac[6] = { 0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x00 };
    EXPECT_EQ(std::string(physical_address_text(mac, 6).data()), "001A2B3C4D00");
    EXPECT_EQ(physical_address_text(mac, 0).length(), 0);
}

TEST_F(InterfaceTableFixture, GivesParallelListsOfTheInterfaces)
{
    ASSERT_TRUE(m_table.load());
    EXPECT_EQ(m_table.interface_count_get(), 2);
    Deque<IP_Address> addresses;
    Deque<String> descriptions, physical;
    ASSERT_TRUE(m_table.interfaces_get(addresses));
    ASSERT_TRUE(m_table.descriptions_get(descriptions));
    ASSERT_TRUE(m_table.physical_addresses_get(physical));
    // The adapter has no IPv4 address but still takes a place in the list, as an empty text.
    // Leaving it out would shift later entries against the other two lists.
    EXPECT_EQ(texts_of(addresses), (std::vector<std::string> { "127.0.0.1", "" }));
    // The zero byte is dropped and the text cut before the two blanks.
    EXPECT_EQ(texts_of(descriptions), (std::vector<std::string> { "lo", "eth0" }));
    // The physical address keeps its last byte 00.
    EXPECT_EQ(texts_of(physical), (std::vector<std::string> { "", "001A2B3C4D00" }));
}

TEST_F(InterfaceTableFixture, WalksStayUnderTheirRoot)
{
    // ifNumber's walk stops at the interface table that follows it.
    Deque<Var> values;
    // The single value is the interface count, 2 for the fixture's two rows.
    ASSERT_TRUE(m_table.walk(values, snmp_mib2::IF_NUMBER));
    ASSERT_EQ(values.count(), 1);
    EXPECT_EQ(values.at(0)->to_int(), 2);

    // The whole interfaces group, column by column; the walk's own conversion drops the physical
    // address's trailing zero byte like any text's.
    values.clear();
    ASSERT_TRUE(m_table.walk(values, SNMP_ObjectId { 1, 3, 6, 1, 2, 1, 2 }));
    std::vector<std::string> texts;
    for (int32_t i = 0; i < values.count(); ++i)
        texts.push_back(text_of(values.at(i)->to_string()));
    // First the interface count, then the indexes 1 and 4, the two descriptions and the two
    // physical addresses. The adapter's six address bytes come out as five here, and its
    // description keeps the two blanks that descriptions_get cuts at.
    EXPECT_EQ(texts,
        (std::vector<std::string> {
            "2", "1", "4", "lo", "eth0  Gigabit Adapter", "", std::string("\x00\x1A\x2B\x3C\x4D", 5) }));

    Deque<int32_t> indexes;
    ASSERT_TRUE(m_table.walk_ints(indexes, snmp_mib2::IF_INDEX));
    ASSERT_EQ(indexes.count(), 2);
    EXPECT_EQ(*indexes.at(1), 4);

    // Nothing under the root: false, and the list keeps what it had.
    Deque<String> strings;
    strings.add(String("kept"));
    EXPECT_FALSE(m_table.walk_texts(strings, SNMP_ObjectId { 1, 3, 6, 1, 2, 1, 3 }));
    // This root lies one level below the description of interface 4. That value is a leaf, so
    // nothing can be under it.
    EXPECT_FALSE(m_table.walk_texts(strings, SNMP_ObjectId { 1, 3, 6, 1, 2, 1, 2, 2, 1, 2, 4, 0 }));
    EXPECT_EQ(texts_of(strings), (std::vector<std::string> { "kept" }));
    // The second argument is the answer when nothing lies under the name. For the index column,
    // the first value found is 1, so the -5 is not used.
    EXPECT_EQ(m_table.value_int_get(SNMP_ObjectId { 1, 3, 6, 1, 2, 1, 3 }, -5), -5);
    EXPECT_EQ(m_table.value_int_get(snmp_mib2::IF_INDEX, -5), 1);
}

TEST_F(InterfaceTableFixture, PairsAddressesWithInterfacesByIndex)
{
    // The address table orders by address, so the adapter's 10.0.0.7 comes before the loopback's
    // address and its 192.168.1.20 after it; each interface gets its first entry.
    m_rows[1].addresses = { { 192, 168, 1, 20 }, { 10, 0, 0, 7 } };
    fill();
    Deque<IP_Address> addresses;
    ASSERT_TRUE(m_table.walk_addresses(addresses, snmp_mib2::IP_AD_ENT_ADDR));
    // The order is numeric by address, 10 before 127 before 192, and not the order in which the
    // rows list them.
    EXPECT_EQ(texts_of(addresses), (std::vector<std::string> { "10.0.0.7", "127.0.0.1", "192.168.1.20" }));
    addresses.clear();
    ASSERT_TRUE(m_table.interfaces_get(addresses));
    EXPECT_EQ(texts_of(addresses), (std::vector<std::string> { "127.0.0.1", "10.0.0.7" }));
}

TEST_F(InterfaceTableFixture, MissingTablesGiveEmptyResults)
{
    // Without ifNumber the count is 0 and the address list is empty, yet read.
    m_view.binding_remove(snmp_mib2::IF_NUMBER.appended({ 0 }));
    EXPECT_EQ(m_table.interface_count_get(), 0);
    Deque<IP_Address> addresses;
    // True with an empty list means the table was read and named no interfaces; the false further
    // down means that no address could be read.
    EXPECT_TRUE(m_table.interfaces_get(addresses));
    EXPECT_EQ(addresses.count(), 0);

    // Without any IPv4 address there is nothing to give.
    m_rows[0].addresses.clear();
    // Filling again also restores the interface count removed above, so the failure that follows
    // comes from the missing addresses alone.
    fill();
    EXPECT_FALSE(m_table.interfaces_get(addresses));
    EXPECT_EQ(addresses.count(), 0);
}

TEST_F(InterfaceTableFixture, WalkSkipsUnknownTypesAndEndsAtNull)
{
    const SNMP_ObjectId root = { 1, 3, 6, 1, 4, 1, 99 };
    // The bindings carry 10 to 14 in order. The 10 is taken, 11 has an unknown type and is passed
    // over, 12 is taken as a gauge, and the null type ends the walk before 14 is reached. That
    // leaves two values, 10 and 12.
    const uint8_t types[] = { SNMP_TYPE_INTEGER, 99, SNMP_TYPE_GAUGE32, SNMP_TYPE_NULL, SNMP_TYPE_INTEGER };
    for (uint32_t i = 0; i < 5; ++i) {
        SNMP_VarBind binding;
        binding.name = root.appended({ i + 1 });
        binding.type = types[i];
        binding.number = 10 + i;
        m_view.binding_set(binding);
    }
    Deque<int32_t> values;
    ASSERT_TRUE(m_table.walk_ints(values, root));
    ASSERT_EQ(values.count(), 2);
    EXPECT_EQ(*values.at(0), 10);
    EXPECT_EQ(*values.at(1), 12);
}

namespace {

    // A broken agent that answers every question with the same name.
    class StuckView : public SNMP_MibView {
    public:
        // The name returned lies under IF_NUMBER, so the first answer is a valid step of that
        // walk. It never returns false, so only a check that names move forward can end the walk.
        bool next_get(const SNMP_ObjectId&, SNMP_VarBind& out) const override
        {
            out.name = { 1, 3, 6, 1, 2, 1, 2, 1, 0 };
            out.type = SNMP_TYPE_INTEGER;
            out.number = 3;
            return true;
        }
    };

} // namespace

TEST(InterfaceTable, AWalkEndsWhenTheViewDoesNotMoveOn)
{
    StuckView view;
    SNMP_InterfaceTable table(view);
    Deque<Var> values;
    ASSERT_TRUE(table.walk(values, snmp_mib2::IF_NUMBER));
    // The first answer is kept and its repetition ends the walk, which still counts as a success.
    EXPECT_EQ(values.count(), 1);
}

TEST(InterfaceTable, TheLoopbackAddressBelongsToTheLoopbackInterface)
{
    SNMP_InterfaceTable& table = interface_table();
    Deque<IP_Address> addresses;
    Deque<int32_t> owners, indexes;
    // The two address columns share their row order, so owners entry i is the interface index of
    // address i. The count check below guards that pairing before it is used.
    ASSERT_TRUE(table.walk_addresses(addresses, snmp_mib2::IP_AD_ENT_ADDR));
    ASSERT_TRUE(table.walk_ints(owners, snmp_mib2::IP_AD_ENT_IF_INDEX));
    ASSERT_TRUE(table.walk_ints(indexes, snmp_mib2::IF_INDEX));
    ASSERT_EQ(addresses.count(), owners.count());
    EXPECT_EQ(indexes.count(), table.interface_count_get());
    bool found = false;
    for (int32_t i = 0; i < addresses.count(); ++i) {
        if (addresses.at(i)->equals(127, 0, 0, 1)) {
            found = true;
            // The owner must be the index the system itself gives "lo", which ties the table's
            // numbering to the kernel's.
            EXPECT_EQ(unsigned(*owners.at(i)), ::if_nametoindex("lo"));
        }
    }
    EXPECT_TRUE(found);
}

} // namespace interface_table_test
