// The S-record writer: S1 records of up to 32 bytes, then the S9 end record.

#include "orvek.h"

namespace orvek {

static const char HEXD[] = "0123456789ABCDEF";

void Orvek::inithex() {
    count = 0;
    cksum = 0;
    taddr = 0;
    oaddr = 0;
    pbuf = 0;
    objbuf[0] = 0;
    firstbyte = true;
}

void Orvek::puthex(int sel, uint16_t iaddr, unsigned data) {
    if (sel == 0) {
        data &= 0xFF;
        // A gap, a jump backwards or a full record starts a new record; the
        // address wraps, so FFFF and 0000 stay in one.
        if (firstbyte || iaddr != oaddr || count >= 32) {
            firstbyte = false;
            oaddr = iaddr;
            putrec();
        }
        objbuf[pbuf++] = HEXD[data >> 4];
        objbuf[pbuf++] = HEXD[data & 15];
        objbuf[pbuf] = 0;
        count++;
        cksum = (uint8_t)(cksum + data);
        oaddr = (uint16_t)(oaddr + 1);
    } else if (sel == 1) {
        putrec();
        if (!lflg) objtxt_ += "S9030000FC\r\n";
    }
}

void Orvek::putrec() {
    if (count > 0) {
        objbuf[pbuf] = 0;
        unsigned sum = (count + 3u) + (taddr >> 8) + (taddr & 0xFF) + cksum;
        if (!lflg) {
            // "S1%02X%04X%s%02X\n": count, address, data, checksum.
            auto hex = [this](unsigned v) {
                objtxt_ += HEXD[(v >> 4) & 15];
                objtxt_ += HEXD[v & 15];
            };
            objtxt_ += "S1";
            hex(count + 3u);
            hex(taddr >> 8);
            hex(taddr & 0xFF);
            objtxt_.append(objbuf, (size_t)pbuf);
            hex(~sum & 0xFFu);
            objtxt_ += "\r\n";
        }
    }
    taddr = oaddr;
    count = 0;
    pbuf = 0;
    objbuf[0] = 0;
    cksum = 0;
}

}  // namespace orvek
