#pragma once
// What the service library tells the backend about the device. No hardware address and no advertising
// identifier leave the machine: each installation makes, once, a random address-shaped text, a random
// vendor identifier and a random 16-byte scrambling key, kept in "identity.plist" of the service folder.
// A new installation (or a removed file) gives new values; nothing ties them to the hardware or to
// another installation.

#include <optional>
#include <string>

namespace Services
{
struct InstallationIdentity
{
    // Six random bytes written "%02X:%02X:%02X:%02X:%02X:%02X" (17 characters), standing where the
    // hardware address of the network interface stood.
    std::string address;
    // A random UUID text, 36 characters.
    std::string vendorID;
    // The key of QLAChange for this installation, 16 bytes.
    std::string scrambleKey;
};

class DeviceIdentity
{
public:
    // Read from the service folder, or made and stored there the first time (kept in memory when there
    // is no folder). A damaged file is set aside and a new identity made.
    static const InstallationIdentity& installation();
    // Forgets the identity read, so that the next call reads the current folder's (tests).
    static void reset();

    // The installation's address text.
    static std::string macAddress();
    // QLAChange of macAddress under the installation's key: 64 lower-case hexadecimal digits.
    static std::string macInfo();
    // The vendor identifier, scrambled the same way (96 digits).
    static std::optional<std::string> vendorID();
    // No advertising-identifier service here: always nothing.
    static std::optional<std::string> advertisingID();
    // The hardware model identifier (the system's machine name, such as "x86_64"), read once.
    static std::string machineIdentifier();
    static bool isFirstGeneration(const std::string& machine);
    static bool isFirstGeneration();
};
} // namespace Services
