// The S-record loader: S1 data records into the memory image, up to the
// first S9 record; checksums are not verified.
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>

#include "tamsil.h"

namespace tamsil {

int Tamsil::hexdigit(char c) {
    if (c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 55;
}

std::string Tamsil::srecname(const std::string &arg) {
    // A '.' after the last directory separator starts an extension.
    bool extension = false;
    for (char c : arg) {
        if (c == '.') extension = true;
        if (c == '/') extension = false;
    }
    return extension ? arg : arg + ".S19";
}

void Tamsil::loadsrec(const std::string &arg) {
    std::string name = srecname(arg);

    std::string data;
    {
        std::error_code ec;
        std::ifstream in;
        if (!std::filesystem::is_directory(name, ec)) in.open(name, std::ios::binary);
        if (!in.is_open()) {
            *con << "s1-s9 record cannot open '" << name << "'\n";
            throw Fatal{1};
        }
        data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    auto formaterror = [&]() {
        *con << "s1-s9 record format error in '" << name << "'\n";
        throw Fatal{1};
    };

    int state = 0;
    int count = 0;
    std::uint16_t address = 0;
    unsigned byte = 0;
    bool first = true;
    for (char c : data) {
        // Inside a record every character is a digit, upper or lower case.
        if (state >= 2 && !std::isxdigit(static_cast<unsigned char>(c))) formaterror();
        int d = hexdigit(c);
        switch (state) {
        case 0:
            if (c == 'S') state = 1;
            break;
        case 1:
            if (c == '9') return;
            state = c == '1' ? 2 : 0;
            break;
        case 2:
            count = d;
            state = 3;
            break;
        case 3:
            // The count covers the two address bytes and the checksum byte.
            count = count * 16 + d;
            if (count < 3) formaterror();
            count -= 3;
            state = 4;
            break;
        case 4:
            address = static_cast<std::uint16_t>(d);
            state = 5;
            break;
        case 5:
        case 6:
            address = static_cast<std::uint16_t>(address * 16 + d);
            state++;
            break;
        case 7:
            address = static_cast<std::uint16_t>(address * 16 + d);
            if (first) {
                lowaddr = highaddr = address;
                first = false;
            } else if (address < lowaddr) {
                lowaddr = address;
            }
            state = 8;
            break;
        case 8:
            if (count == 0) {
                state = 10;
            } else {
                count--;
                byte = static_cast<unsigned>(d);
                state = 9;
            }
            break;
        case 9:
            byte = (byte * 16 + static_cast<unsigned>(d)) & 0xFF;
            if (address > highaddr) highaddr = address;
            image[address] = static_cast<std::uint8_t>(byte);
            address = static_cast<std::uint16_t>(address + 1);
            state = 8;
            break;
        case 10:
            state = 0;
            break;
        }
    }
    // The file ended inside a data record: it was cut short.
    if (state >= 2) formaterror();
}

}  // namespace tamsil
