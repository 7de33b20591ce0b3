/*
 * Gives each installation an invented identity and reports the machine's model name. Requests go
 * through installation(), which under a mutex loads "identity.plist" or makes and stores a new
 * identity, then keeps it in gIdentity until reset(). macAddress returns the address as it is,
 * while macInfo and vendorID scramble their text with the stored key. The machine name is cached
 * apart from this, and reset() does not clear it.
 */
#include "analytics/network/utility/DeviceIdentity.h"

#include <cstdio>
#include <mutex>
#include <sys/utsname.h>

#include "analytics/ServiceStorage.h"
#include "analytics/network/utility/DataChangeHelper.h"
#include "plist/PropertyList.h"

namespace Services
{
namespace
{
// Held during the file work of loadOrMake too, so two threads asking at once cannot make two
// different identities.
std::mutex gIdentityMutex;
std::optional<InstallationIdentity> gIdentity;

InstallationIdentity makeIdentity()
{
    InstallationIdentity identity;
    // The first byte's two low bits are then forced to binary 10: 0x51 becomes 0x53 and then 0x52.
    std::string bytes = randomBytes(6);
    // A locally administered, individual address: never a maker's.
    bytes[0] = static_cast<char>((static_cast<unsigned char>(bytes[0]) | 0x02) & 0xFE);
    // Twelve digits, five colons and the terminator.
    char text[18];
    std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", static_cast<unsigned char>(bytes[0]),
                  static_cast<unsigned char>(bytes[1]), static_cast<unsigned char>(bytes[2]),
                  static_cast<unsigned char>(bytes[3]), static_cast<unsigned char>(bytes[4]),
                  static_cast<unsigned char>(bytes[5]));
    identity.address = text;
    identity.vendorID = randomUUIDText();
    identity.scrambleKey = randomBytes(16);
    return identity;
}

// Accepts exactly the lengths makeIdentity produces, so a key that passes also meets QLAChange's
// demand for 16 bytes. On refusal the caller's identity is left untouched.
bool readIdentity(const PlistValue& root, InstallationIdentity& identity)
{
    const PlistValue* address = root.find("address");
    const PlistValue* vendor = root.find("vendor_id");
    const PlistValue* key = root.find("scramble_key");
    if (address == nullptr || vendor == nullptr || key == nullptr || !address->is(PlistValue::Type::String)
        || !vendor->is(PlistValue::Type::String) || !key->is(PlistValue::Type::Data) || address->text().size() != 17
        || vendor->text().size() != 36 || key->text().size() != 16)
        return false;
    identity = {address->text(), vendor->text(), key->text()};
    return true;
}

InstallationIdentity loadOrMake()
{
    const std::filesystem::path folder = ServiceStorage::folder();
    if (folder.empty())
        return makeIdentity();
    const std::filesystem::path path = folder / "identity.plist";
    if (std::filesystem::exists(path))
    {
        const std::optional<std::string> bytes = readWholeFile(path, 64 * 1024);
        PlistValue root;
        std::string error;
        InstallationIdentity identity;
        // The tests run in order and stop at the first failure. If the bytes could not be read,
        // the parser never ran and error is empty, hence the substitute reason below.
        if (bytes && readPropertyList(*bytes, root, error) && readIdentity(root, identity))
            return identity;
        setDamagedFileAside(path, error.empty() ? "not an identity" : error);
    }
    InstallationIdentity identity = makeIdentity();
    PlistValue root = PlistValue::dictionary();
    root.set("address", PlistValue::string(identity.address));
    root.set("vendor_id", PlistValue::string(identity.vendorID));
    root.set("scramble_key", PlistValue::data(identity.scrambleKey));
    writeFileAtomically(path, writePropertyList(root));
    return identity;
}
} // namespace

// The reference points into gIdentity and outlives the lock, so it must not be kept across a
// reset().
const InstallationIdentity& DeviceIdentity::installation()
{
    std::lock_guard<std::mutex> lock(gIdentityMutex);
    if (!gIdentity)
        gIdentity = loadOrMake();
    return *gIdentity;
}

void DeviceIdentity::reset()
{
    std::lock_guard<std::mutex> lock(gIdentityMutex);
    gIdentity.reset();
}

std::string DeviceIdentity::macAddress()
{
    return installation().address;
}

// The 17 address characters are filled to 32 bytes, hence 64 digits. Empty text comes back if the
// cipher fails.
std::string DeviceIdentity::macInfo()
{
    const InstallationIdentity& identity = installation();
    return DataChangeHelper::QLAChange(identity.address, identity.scrambleKey).value_or(std::string());
}

std::optional<std::string> DeviceIdentity::vendorID()
{
    const InstallationIdentity& identity = installation();
    // 36 characters are filled to 48 bytes, hence 96 digits.
    return DataChangeHelper::QLAChange(identity.vendorID, identity.scrambleKey);
}

std::optional<std::string> DeviceIdentity::advertisingID()
{
    return std::nullopt;
}

std::string DeviceIdentity::machineIdentifier()
{
    static const std::string machine = [] {
        utsname names{};
        return uname(&names) == 0 ? std::string(names.machine) : std::string("unknown");
    }();
    return machine;
}

bool DeviceIdentity::isFirstGeneration(const std::string& machine)
{
    // Whole names are compared, so "iPhone1,10" would not match.
    return machine == "iPhone1,1" || machine == "iPhone1,2" || machine == "iPod1,1";
}

bool DeviceIdentity::isFirstGeneration()
{
    static const bool first = isFirstGeneration(machineIdentifier());
    return first;
}
} // namespace Services
