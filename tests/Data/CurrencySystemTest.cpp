// Hint currency on copies of the built seed: a fresh device, a device that already stored a count,
// spending, sending, and records that are not well formed.
#include "PlayerDatabaseFixture.h"

using Dadez::CurrencySystem;

// Each test works on a CurrencySystem and then reads the PlayerData rows directly with SQL, so a
// count held only in the object's memory would fail the checks.
class HintCurrency : public PlayerDatabaseFixture
{
protected:
    int stored() { return intValue("SELECT EventValue FROM PlayerData WHERE EventName = 'HintCurrency'"); }
    // This goes from 0 to 1 when the device first stores a count, through deserialize or addCount.
    // While it is 0, a larger cloud count may still replace the local one.
    int marker() { return intValue("SELECT EventValue FROM PlayerData WHERE EventName = 'HintCurrencySet'"); }

    CurrencySystem currency;
};

TEST_F(HintCurrency, FreshDeviceTakesTheLargerCloudCountOnce)
{
    exec("UPDATE PlayerData SET EventValue = 0 WHERE EventName = 'HintCurrency'");
    ASSERT_EQ(marker(), 0) << "a fresh seed has never stored a count";
    currency.init();
    EXPECT_TRUE(currency.deserialize("H:5;"));
    EXPECT_EQ(currency.getCount(CurrencySystem::CT_Hint), 5);
    EXPECT_EQ(stored(), 5);
    EXPECT_EQ(marker(), 1);
    // The device now has its own count: a later cloud value does not replace it.
    currency.deserialize("H:3;");
    // The marker is now 1, so the 3 is only noted. It differs from the device's 5, which turns
    // shouldSync on until serialize writes the record.
    EXPECT_EQ(currency.getCount(CurrencySystem::CT_Hint), 5);
    EXPECT_EQ(stored(), 5);
    EXPECT_TRUE(currency.shouldSync());
    EXPECT_EQ(currency.serialize(), "H:5;");
    EXPECT_FALSE(currency.shouldSync());
}

TEST_F(HintCurrency, FreshDeviceKeepsItsStartingHintsOverASmallerCloudCount)
{
    currency.init();
    EXPECT_EQ(currency.getCount(CurrencySystem::CT_Hint), 3);
    currency.deserialize("H:1;");
    EXPECT_EQ(stored(), 3);
    // Keeping the local 3 also counts as the one decision, so the marker is set although the
    // cloud's number was not taken.
    EXPECT_EQ(marker(), 1);
}

TEST_F(HintCurrency, DeviceWithItsOwnCountOnlyNotesTheCloudValue)
{
    exec("UPDATE PlayerData SET EventValue = 0 WHERE EventName = 'HintCurrency'");
    // No init comes first: addCount works on the stored row, 0 + 2 = 2, and sets the marker, so
    // the later init finds a device with its own count.
    currency.addCount(CurrencySystem::CT_Hint, 2);
    EXPECT_EQ(marker(), 1);
    EXPECT_TRUE(currency.hasChanged());
    currency.init();
    EXPECT_FALSE(currency.shouldSync());
    // True does not mean the count was replaced: it stays 2 here, and only the wish to sync
    // changes.
    EXPECT_TRUE(currency.deserialize("H:5;"));
    EXPECT_EQ(currency.getCount(CurrencySystem::CT_Hint), 2);
    EXPECT_EQ(stored(), 2);
    EXPECT_TRUE(currency.shouldSync());
    // After a sync the record carries the device's count.
    EXPECT_EQ(currency.serialize(), "H:2;");
    EXPECT_FALSE(currency.shouldSync());
    EXPECT_FALSE(currency.hasChanged());
}

TEST_F(HintCurrency, SpendingStopsAtZero)
{
    exec("UPDATE PlayerData SET EventValue = 1 WHERE EventName = 'HintCurrency'");
    EXPECT_TRUE(currency.decreaseCount(CurrencySystem::CT_Hint));
    EXPECT_EQ(stored(), 0);
    // Serializing clears the changed flag left by the successful spend, so the checks below show
    // that a refused spend does not set it again.
    currency.serialize();
    EXPECT_FALSE(currency.hasChanged());
    EXPECT_FALSE(currency.decreaseCount(CurrencySystem::CT_Hint));
    EXPECT_FALSE(currency.hasChanged());
    EXPECT_EQ(stored(), 0);
    EXPECT_EQ(currency.serialize(), "H:0;");
    // An index that is no currency gives -1, which cannot be mistaken for an empty count of 0.
    EXPECT_EQ(currency.getCount(1), -1);
    EXPECT_EQ(currency.getCountFromDB(-1), -1);
}

TEST_F(HintCurrency, RecordsThatAreNotWellFormedChangeNothing)
{
    exec("UPDATE PlayerData SET EventValue = 0 WHERE EventName = 'HintCurrency'");
    currency.init();
    for (const char* text : {"H:5", "H:0x10;", "H:-4;", "H:;", "H:5;X", "H:99999999;", ":5;", "H5;"})
    {
        bool valid = true;
        EXPECT_FALSE(currency.deserialize(text, &valid)) << text;
        EXPECT_FALSE(valid) << text;
        EXPECT_EQ(stored(), 0) << text;
        // A rejected record must leave the marker at 0, or it would use up the only chance to take
        // the cloud's count. The accepted record at the end relies on this.
        EXPECT_EQ(marker(), 0) << text;
    }
    bool valid = false;
    EXPECT_FALSE(currency.deserialize("Z:9;", &valid));
    EXPECT_TRUE(valid) << "an unknown key is ignored, not an error";
    // The digits are read as decimal, so 010 is stored as 10 and not as octal 8.
    EXPECT_TRUE(currency.deserialize("H:010;", &valid));
    EXPECT_EQ(stored(), 10);
}
