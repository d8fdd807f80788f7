// PointerHolder: one field that owns or borrows its object.
#include "framework/containers/pointer_holder.h"

#include <gtest/gtest.h>

namespace pointer_holder_test {

namespace {

    // Counts its living instances: both constructors add one and the destructor takes one away.
    // The copy constructor has to count too, or destroying a copy would push the total too low.
    struct Counted {
        Counted() { ++s_alive; }
        Counted(const Counted& other)
            : value(other.value)
        {
            ++s_alive;
        }
        // Assignment creates and destroys no object, so the count stays as it is.
        Counted& operator=(const Counted&) = default;
        ~Counted() { --s_alive; }
        int value = 0;
        static int s_alive;
    };
    // Shared by the tests below, which compare it with absolute numbers. A test that left an
    // object alive would upset the ones that run after it.
    int Counted::s_alive = 0;

    TEST(PointerHolder, AssignFromOwningGivesAnOwnCopy)
    {
        {
            PointerHolder<Counted> a;
            a.reset_new()->value = 5;
            PointerHolder<Counted> b;
            // The result is the pointer b now holds; it differs from a's because an owned object
            // is copied.
            EXPECT_NE(b.assign(a), a.get());
            EXPECT_EQ(b.get()->value, 5);
            EXPECT_EQ(Counted::s_alive, 2);
            a.release();
            EXPECT_EQ(b.get()->value, 5);
            EXPECT_EQ(Counted::s_alive, 1);
        }
        // Read after the inner scope has closed, so that the destructor of b has already run.
        EXPECT_EQ(Counted::s_alive, 0);
    }

    TEST(PointerHolder, AssignFromBorrowingSharesAndDestroysNothing)
    {
        Counted owned_elsewhere;
        {
            PointerHolder<Counted> a;
            a.borrow(&owned_elsewhere);
            PointerHolder<Counted> b;
            // A borrowed object is shared and not copied, so b receives the same address.
            EXPECT_EQ(b.assign(a), &owned_elsewhere);
            EXPECT_FALSE(b.is_owned());
            b.release();
            EXPECT_EQ(b.get(), nullptr);
            // After release an empty holder reports that it owns, although it held a borrowed
            // object before.
            EXPECT_TRUE(b.is_owned());
        }
        // Both holders are gone by now and the object outside is still alive.
        EXPECT_EQ(Counted::s_alive, 1);
    }

    TEST(PointerHolder, AssignFromEmptyDestroysWhatItOwned)
    {
        PointerHolder<Counted> a;
        a.reset_new();
        PointerHolder<Counted> empty;
        EXPECT_EQ(a.assign(empty), nullptr);
        // Both holders are still in scope, so the count of 0 comes from the assignment itself and
        // not from a destructor.
        EXPECT_EQ(Counted::s_alive, 0);
    }

    TEST(PointerHolder, BorrowAfterOwningDestroysTheOwnedObject)
    {
        Counted other;
        PointerHolder<Counted> a;
        a.reset_new();
        EXPECT_EQ(Counted::s_alive, 2);
        a.borrow(&other);
        EXPECT_EQ(Counted::s_alive, 1);
    }

    TEST(PointerHolder, CopyFromItsOwnObject)
    {
        PointerHolder<Counted> a;
        a.reset_new()->value = 3;
        // The source is the very object being replaced. Destroying it before it was copied would
        // mean reading the 3 from a dead object.
        a.copy_from(a.get());
        EXPECT_EQ(a.get()->value, 3);
        EXPECT_EQ(Counted::s_alive, 1);
        // A null source does not empty the holder: it ends up with an object whose value is the
        // default 0. That differs from assign with an empty holder, which leaves null.
        a.copy_from(nullptr);
        EXPECT_EQ(a.get()->value, 0);
        a.release();
        EXPECT_EQ(Counted::s_alive, 0);
    }

} // namespace

} // namespace pointer_holder_test
