/*
 * Implements the D2XX-style interface on libftdi and libusb, with every public call taking
 * m_mutex. Handles are the addresses of Device records owned by m_open, and device() maps a handle
 * back by searching that vector, so an unknown or closed handle gives FTDI_INVALID_HANDLE.
 * forEachDevice() walks the configured vendor and product ids, splitting multi-channel chips into
 * one record per interface, and serves both listing and opening. drain() pulls received bytes from
 * the chip into each Device's ring, and read() and getStatus() answer from that ring.
 */
#include "Platform/Hardware/FtdiApi.h"

#include "Platform/Clock.h"

#include <algorithm>
#include <memory>
#include <deque>
#include <ftdi.h>
#include <libusb.h>

namespace plat {

namespace {

// FTDI's default product ids (single and multi-channel chips).
const std::vector<std::pair<uint16_t, uint16_t>> kDefaultIds = {
    {0x0403, 0x6001}, {0x0403, 0x6010}, {0x0403, 0x6011}, {0x0403, 0x6014}, {0x0403, 0x6015}};

// Counts the USB interfaces of the first configuration, kept within 1 to 4; a failed descriptor
// read counts as one interface.
int interfaceCount(libusb_device* dev) {
    libusb_config_descriptor* cfg = nullptr;
    if (libusb_get_config_descriptor(dev, 0, &cfg) != 0 || !cfg)
        return 1;
    int n = cfg->bNumInterfaces;
    libusb_free_config_descriptor(cfg);
    return std::clamp(n, 1, 4);
}

/// Owns a libftdi context: ftdi_free on every way out.
struct FtdiContextFree {
    void operator()(ftdi_context* ctx) const { ftdi_free(ctx); }
};
using FtdiContext = std::unique_ptr<ftdi_context, FtdiContextFree>;

struct ListedDevice {
    FtdiDeviceInfo info;
    libusb_device* dev = nullptr;
    int iface = 0; // 0 = single channel, 1.. = A, B, ...
};

} // namespace

struct FtdiApi::Device {
    FtdiContext ctx;
    std::string serial;
    // Bytes read from the chip but not yet handed out by read().
    std::deque<uint8_t> ring;
    // The wait in ms that read() passes to drain() when the ring is empty; setTimeouts() replaces
    // it.
    uint32_t readTimeoutMs = 250;
};

FtdiApi::FtdiApi(std::vector<std::pair<uint16_t, uint16_t>> ids) : m_ids(std::move(ids)) {
    if (m_ids.empty())
        m_ids = kDefaultIds;
}

FtdiApi::~FtdiApi() {
    // Open contexts are closed here; the unique_ptrs then free each context through ftdi_free.
    for (auto& d : m_open) {
        if (d && d->ctx)
            ftdi_usb_close(d->ctx.get());
    }
}

std::string FtdiApi::lastError() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastError;
}

FtdiApi::Device* FtdiApi::device(FtdiHandle h) {
    for (auto& d : m_open)
        if (reinterpret_cast<FtdiHandle>(d.get()) == h)
            return d.get();
    return nullptr;
}

// Lists every matching device (one record per interface of multi-channel
// chips) and hands each to fn while the libusb list is still alive. A true
// answer of fn ends the whole walk at once: ftdi_usb_get_strings() closes the
// context's USB handle, so once fn has opened a device on ctx no further
// device may be looked at through it.
template <typename Fn>
static int forEachDevice(ftdi_context* ctx, const std::vector<std::pair<uint16_t, uint16_t>>& ids, Fn fn) {
    bool done = false;
    for (const auto& [vid, pid] : ids) {
        // A true answer from fn under an earlier id also stops the walk over the remaining ids.
        if (done)
            break;
        ftdi_device_list* list = nullptr;
        int n = ftdi_usb_find_all(ctx, &list, vid, pid);
        // A search failure ends the whole walk with libftdi's negative code.
        if (n < 0)
            return n;
        for (ftdi_device_list* p = list; p && !done; p = p->next) {
            char desc[128] = {0};
            char serial[64] = {0};
            // A device whose strings cannot be read is still listed, with an empty description and
            // serial.
            if (ftdi_usb_get_strings(ctx, p->dev, nullptr, 0, desc, sizeof desc, serial, sizeof serial) < 0) {
                desc[0] = 0;
                serial[0] = 0;
            }
            int ifaces = interfaceCount(p->dev);
            for (int i = 0; i < ifaces; ++i) {
                ListedDevice d;
                d.dev = p->dev;
                d.info.description = desc;
                d.info.serialNumber = serial;
                // Interface numbers 1, 2, ... match libftdi's INTERFACE_A, INTERFACE_B, ...; 0
                // leaves the context's interface unset.
                d.iface = ifaces > 1 ? i + 1 : 0;
                if (ifaces > 1) {
                    // A two-channel chip with serial FT12 and description Dual gives the records
                    // FT12A / Dual A and FT12B / Dual B.
                    std::string suffix = std::string(" ") + static_cast<char>('A' + i);
                    d.info.description += suffix;
                    d.info.serialNumber += static_cast<char>('A' + i);
                }
                if (fn(d)) {
                    done = true;
                    break;
                }
            }
        }
        // The list is freed only after fn has seen its devices, since ListedDevice::dev points
        // into it.
        ftdi_list_free(&list);
    }
    return 0;
}

int FtdiApi::createDeviceInfoList(uint32_t& count) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_list.clear();
    const FtdiContext ctx(ftdi_new());
    if (!ctx) {
        m_lastError = "ftdi_new failed";
        return FTDI_OTHER_ERROR;
    }
    int rc = forEachDevice(ctx.get(), m_ids, [&](const ListedDevice& d) {
        FtdiDeviceInfo info = d.info;
        // Bit 0 is set when a device opened through this object has the same serial.
        for (auto& o : m_open)
            if (o->serial == info.serialNumber)
                info.flags |= 1u;
        m_list.push_back(info);
        return false;
    });
    // On failure, m_list keeps the records gathered before the error, and count is left unchanged.
    if (rc < 0)
        m_lastError = ftdi_get_error_string(ctx.get());
    if (rc < 0)
        return FTDI_IO_ERROR;
    count = static_cast<uint32_t>(m_list.size());
    return FTDI_OK;
}

int FtdiApi::getDeviceInfoList(std::vector<FtdiDeviceInfo>& list) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Copies the records of the last createDeviceInfoList(); the list is empty before the first
    // call.
    list = m_list;
    return FTDI_OK;
}

int FtdiApi::openBySerialNumber(const std::string& serial, FtdiHandle& handle) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // handle stays 0 on every failure.
    handle = 0;
    auto dev = std::make_unique<Device>();
    dev->ctx.reset(ftdi_new());
    if (!dev->ctx)
        return FTDI_OTHER_ERROR;
    // The kernel's ftdi_sio is detached while we hold the device and put
    // back when we close it, so the ttyUSB node comes back afterwards.
    dev->ctx->module_detach_mode = AUTO_DETACH_REATACH_SIO_MODULE;
    int result = FTDI_DEVICE_NOT_FOUND;
    // The first record with this serial ends the walk whether or not it opens, since the context
    // may not look at further devices.
    forEachDevice(dev->ctx.get(), m_ids, [&](const ListedDevice& d) {
        if (d.info.serialNumber != serial)
            return false;
        if (d.iface > 0)
            ftdi_set_interface(dev->ctx.get(), static_cast<ftdi_interface>(d.iface));
        int rc = ftdi_usb_open_dev(dev->ctx.get(), d.dev);
        if (rc < 0) {
            m_lastError = ftdi_get_error_string(dev->ctx.get());
            // Claiming failed: the device is in use by another process.
            result = FTDI_DEVICE_NOT_OPENED;
        } else {
            result = FTDI_OK;
        }
        return true;
    });
    if (result != FTDI_OK)
        return result;
    // A 2 ms latency timer makes the chip hand over a partly filled buffer soon, so drain() sees
    // waiting bytes quickly.
    ftdi_set_latency_timer(dev->ctx.get(), 2);
    dev->serial = serial;
    // The Device's address serves as the handle; it stays fixed while its unique_ptr sits in
    // m_open.
    handle = reinterpret_cast<FtdiHandle>(dev.get());
    m_open.push_back(std::move(dev));
    return FTDI_OK;
}

int FtdiApi::getComPortNumber(FtdiHandle h, int32_t& port) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!device(h))
        return FTDI_INVALID_HANDLE;
    // There is no virtual COM port with libftdi, so every valid handle gives -1.
    port = -1;
    return FTDI_OK;
}

int FtdiApi::setBaudRate(FtdiHandle h, uint32_t baud) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Device* d = device(h);
    if (!d)
        return FTDI_INVALID_HANDLE;
    if (ftdi_set_baudrate(d->ctx.get(), static_cast<int>(baud)) < 0) {
        m_lastError = ftdi_get_error_string(d->ctx.get());
        return FTDI_IO_ERROR;
    }
    return FTDI_OK;
}

int FtdiApi::setDataCharacteristics(FtdiHandle h, uint8_t bits, uint8_t stopBits, uint8_t parity) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Device* d = device(h);
    if (!d)
        return FTDI_INVALID_HANDLE;
    ftdi_bits_type b = bits == 7 ? BITS_7 : BITS_8;
    // stopBits 2 selects two stop bits, 1 selects one and a half, and any other value selects one
    // stop bit.
    ftdi_stopbits_type s = stopBits == 2 ? STOP_BIT_2 : (stopBits == 1 ? STOP_BIT_15 : STOP_BIT_1);
    // parity 0 to 4 is passed as libftdi's parity value; anything larger becomes 0.
    ftdi_parity_type p = static_cast<ftdi_parity_type>(parity <= 4 ? parity : 0);
    if (ftdi_set_line_property(d->ctx.get(), b, s, p) < 0) {
        m_lastError = ftdi_get_error_string(d->ctx.get());
        return FTDI_IO_ERROR;
    }
    return FTDI_OK;
}

int FtdiApi::setFlowControl(FtdiHandle h, uint16_t mode, uint8_t, uint8_t) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Device* d = device(h);
    if (!d)
        return FTDI_INVALID_HANDLE;
    // Any non-zero mode selects RTS/CTS handshake; xon and xoff are ignored.
    int flow = mode == 0 ? SIO_DISABLE_FLOW_CTRL : SIO_RTS_CTS_HS;
    if (ftdi_setflowctrl(d->ctx.get(), flow) < 0) {
        m_lastError = ftdi_get_error_string(d->ctx.get());
        return FTDI_IO_ERROR;
    }
    return FTDI_OK;
}

int FtdiApi::setTimeouts(FtdiHandle h, uint32_t readMs, uint32_t writeMs) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Device* d = device(h);
    if (!d)
        return FTDI_INVALID_HANDLE;
    // The read wait is also kept in the Device because read() uses it as drain()'s polling limit.
    d->readTimeoutMs = readMs;
    d->ctx->usb_read_timeout = static_cast<int>(readMs);
    d->ctx->usb_write_timeout = static_cast<int>(writeMs);
    return FTDI_OK;
}

int FtdiApi::purgeRx(FtdiHandle h) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Device* d = device(h);
    if (!d)
        return FTDI_INVALID_HANDLE;
    // Bytes already pulled into the ring are dropped as well as those still in the chip.
    d->ring.clear();
    if (ftdi_tciflush(d->ctx.get()) < 0) {
        m_lastError = ftdi_get_error_string(d->ctx.get());
        return FTDI_IO_ERROR;
    }
    return FTDI_OK;
}

bool FtdiApi::drain(Device& d, uint32_t waitMs) {
    // libftdi has no queue status: pull what the chip holds into our ring.
    // ftdi_read_data returns after about one latency period when empty, so
    // keep polling until the wait is used up or bytes came.
    uint8_t buf[512];
    // The deadline is measured on plat::clock().
    const int64_t end = plat::clock().nowMs() + waitMs;
    for (;;) {
        int n = ftdi_read_data(d.ctx.get(), buf, sizeof buf);
        if (n < 0) {
            m_lastError = ftdi_get_error_string(d.ctx.get());
            return false;
        }
        d.ring.insert(d.ring.end(), buf, buf + n);
        // Returns after a read that brought bytes, or at once when the ring already held some;
        // with waitMs 0 exactly one read is made, because the deadline has already passed.
        if (n > 0 || !d.ring.empty() || plat::clock().nowMs() >= end)
            return true;
        plat::clock().sleepMs(2);
    }
}

int FtdiApi::getStatus(FtdiHandle h, uint32_t& rxCount, uint32_t& txCount, uint32_t& events) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Device* d = device(h);
    if (!d)
        return FTDI_INVALID_HANDLE;
    // rxCount is the ring size after one read from the chip; txCount and events are always 0.
    if (!drain(*d, 0))
        return FTDI_IO_ERROR;
    rxCount = static_cast<uint32_t>(d->ring.size());
    txCount = 0;
    events = 0;
    return FTDI_OK;
}

int FtdiApi::read(FtdiHandle h, uint8_t* buf, uint32_t n, uint32_t& got) {
    std::lock_guard<std::mutex> lock(m_mutex);
    got = 0;
    Device* d = device(h);
    if (!d)
        return FTDI_INVALID_HANDLE;
    // The full read wait is used only when the ring is empty: with 3 bytes in the ring and n of
    // 10, one read is made without waiting, then up to 10 bytes are copied.
    if (d->ring.size() < n && !drain(*d, d->ring.empty() ? d->readTimeoutMs : 0))
        return FTDI_IO_ERROR;
    while (got < n && !d->ring.empty()) {
        buf[got++] = d->ring.front();
        d->ring.pop_front();
    }
    return FTDI_OK;
}

int FtdiApi::write(FtdiHandle h, const uint8_t* buf, uint32_t n, uint32_t& written) {
    std::lock_guard<std::mutex> lock(m_mutex);
    written = 0;
    Device* d = device(h);
    if (!d)
        return FTDI_INVALID_HANDLE;
    int w = ftdi_write_data(d->ctx.get(), buf, static_cast<int>(n));
    if (w < 0) {
        m_lastError = ftdi_get_error_string(d->ctx.get());
        return FTDI_IO_ERROR;
    }
    written = static_cast<uint32_t>(w);
    // A short write reports FTDI_IO_ERROR, with written set to the bytes actually sent.
    return written == n ? FTDI_OK : FTDI_IO_ERROR;
}

bool FtdiApi::getCommState(FtdiHandle h) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Device* d = device(h);
    if (!d)
        return false;
    unsigned short status = 0;
    // True when the modem status can be read from the device.
    return ftdi_poll_modem_status(d->ctx.get(), &status) >= 0;
}

int FtdiApi::close(FtdiHandle h) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = std::find_if(m_open.begin(), m_open.end(),
                           [h](const auto& d) { return reinterpret_cast<FtdiHandle>(d.get()) == h; });
    if (it == m_open.end())
        return FTDI_INVALID_HANDLE;
    // The Device is erased even when closing fails, so the handle is invalid afterwards either
    // way.
    int rc = ftdi_usb_close((*it)->ctx.get());
    m_open.erase(it);
    return rc < 0 ? FTDI_IO_ERROR : FTDI_OK;
}

} // namespace plat
