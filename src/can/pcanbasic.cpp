// SPDX-License-Identifier: GPL-3.0-or-later
#include "can/pcanbasic.h"

#include "can/autoresetevent.h"

#include <dlfcn.h>
#include <type_traits>
#include <utility>

// Loads the PCAN-Basic library at run time and forwards calls to it through function pointers.
// Load opens the library, resolves its functions and sets m_library last, and the forwarding
// methods test that handle before they use a pointer. The CAN FD functions are optional, so their
// calls test HasFd as well. The receive event is passed on as a file descriptor that the library
// owns.
TPcanBasic::TPcanBasic(std::string LibraryPath) : m_path(std::move(LibraryPath))
{
    if (m_path.empty())
        m_path = DefaultLibrary;
}

TPcanBasic::~TPcanBasic()
{
    // Every resolved pointer refers into this library, so it is unloaded only when the object
    // goes.
    if (m_library)
        ::dlclose(m_library);
}

bool TPcanBasic::Load()
{
    // A failed attempt leaves m_library null, so a later call tries again from the start.
    if (m_library)
        return true;
    // RTLD_NOW binds all symbols here, so an unresolved dependency fails the load instead of a
    // later call; RTLD_LOCAL keeps the library's symbols from serving other libraries.
    void *library = ::dlopen(m_path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char *error = ::dlerror();
        m_error = error ? error : "cannot open " + m_path;
        return false;
    }
    bool complete = true;
    // Takes each pointer by reference and casts the symbol to that pointer's own type. Only the
    // first missing name goes into m_error.
    auto resolve = [&](auto &function, const char *name) {
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(::dlsym(library, name));
        if (!function && complete) {
            complete = false;
            m_error = m_path + " has no function " + name;
        }
    };
    resolve(m_initialize, "CAN_Initialize");
    resolve(m_uninitialize, "CAN_Uninitialize");
    resolve(m_reset, "CAN_Reset");
    resolve(m_read, "CAN_Read");
    resolve(m_write, "CAN_Write");
    resolve(m_setValue, "CAN_SetValue");
    resolve(m_getValue, "CAN_GetValue");
    if (!complete) {
        ::dlclose(library);
        return false;
    }
    // A missing function just leaves its pointer null, which HasFd reports; m_error stays
    // untouched.
    auto resolveOptional = [&](auto &function, const char *name) {
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(::dlsym(library, name));
    };
    resolveOptional(m_initializeFd, "CAN_InitializeFD");
    resolveOptional(m_readFd, "CAN_ReadFD");
    resolveOptional(m_writeFd, "CAN_WriteFD");
    m_error.clear();
    // Set only once all required functions are resolved, so a non-null handle guarantees that
    // those pointers can be called.
    m_library = library;
    return true;
}

TPCANStatus TPcanBasic::CAN_Initialize(TPCANHandle Channel, TPCANBaudrate Btr0Btr1, TPCANType HwType,
                                       uint32_t IOPort, uint16_t Interrupt)
{
    return m_library ? m_initialize(Channel, Btr0Btr1, HwType, IOPort, Interrupt) : StatusNotLoaded;
}

TPCANStatus TPcanBasic::CAN_Uninitialize(TPCANHandle Channel)
{
    return m_library ? m_uninitialize(Channel) : StatusNotLoaded;
}

TPCANStatus TPcanBasic::CAN_Reset(TPCANHandle Channel)
{
    return m_library ? m_reset(Channel) : StatusNotLoaded;
}

TPCANStatus TPcanBasic::CAN_Read(TPCANHandle Channel, TPCANMsg &Message, TPCANTimestamp *Timestamp)
{
    return m_library ? m_read(Channel, &Message, Timestamp) : StatusNotLoaded;
}

TPCANStatus TPcanBasic::CAN_Write(TPCANHandle Channel, const TPCANMsg &Message)
{
    if (!m_library)
        return StatusNotLoaded;
    TPCANMsg copy = Message;  // the library takes a non-const pointer
    return m_write(Channel, &copy);
}

TPCANStatus TPcanBasic::CAN_SetValue(TPCANHandle Channel, TPCANParameter Parameter, void *Buffer, uint32_t Length)
{
    return m_library ? m_setValue(Channel, Parameter, Buffer, Length) : StatusNotLoaded;
}

TPCANStatus TPcanBasic::CAN_InitializeFD(TPCANHandle Channel, const std::string &BitrateFD)
{
    // A library without the CAN FD calls gives the same answer as one not loaded; HasFd tells the
    // two apart.
    if (!m_library || !HasFd())
        return StatusNotLoaded;
    std::string text = BitrateFD;  // the library takes a non-const pointer
    return m_initializeFd(Channel, text.data());
}

TPCANStatus TPcanBasic::CAN_ReadFD(TPCANHandle Channel, TPCANMsgFD &Message, TPCANTimestampFD *Timestamp)
{
    return m_library && HasFd() ? m_readFd(Channel, &Message, Timestamp) : StatusNotLoaded;
}

TPCANStatus TPcanBasic::CAN_WriteFD(TPCANHandle Channel, const TPCANMsgFD &Message)
{
    if (!m_library || !HasFd())
        return StatusNotLoaded;
    TPCANMsgFD copy = Message;
    return m_writeFd(Channel, &copy);
}

TPCANStatus TPcanBasic::InstallReceiveEvent(TPCANHandle Channel, TAutoResetEvent &Event)
{
    if (!m_library)
        return StatusNotLoaded;
    // The library writes the descriptor here; on an error status Event is left as it was.
    int fd = -1;
    const TPCANStatus status = m_getValue(Channel, PCAN_RECEIVE_EVENT, &fd, sizeof fd);
    if (status != PCAN_ERROR_OK)
        return status;
    Event.AttachSource(fd);
    return PCAN_ERROR_OK;
}

TPCANStatus TPcanBasic::RemoveReceiveEvent(TPCANHandle, TAutoResetEvent &Event)
{
    // The descriptor belongs to the library, which closes it with the channel.
    Event.AttachSource(-1);
    return PCAN_ERROR_OK;
}
