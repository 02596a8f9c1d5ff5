// SPDX-FileCopyrightText: 2026 Vantrel
// SPDX-License-Identifier: MIT

// com_port_probe PORT: what a COM port does with the calls the panel's link makes
// (src/link/win_serial_port.cpp), one line "PROBE <name>: <finding>" each. The peer
// must be sending (the controller simulator sends a status line every period).
// Exit status 0 when the port opened, 2 when it did not.
//
//   exclusive_open     a second CreateFileW of the port with share mode 0 while it
//                      is open; Windows refuses it with ERROR_ACCESS_DENIED
//   whole_buffer_read  an overlapped read of READ_CHUNK bytes with the time-outs
//                      ReadIntervalTimeout = ReadTotalTimeoutMultiplier = MAXDWORD,
//                      ReadTotalTimeoutConstant = 500 ms; Windows returns it with
//                      the first bytes to arrive
//   queued_read        what the link does: a read of one byte, then of the bytes
//                      the driver holds; returns as soon as bytes arrive

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

constexpr DWORD READ_CHUNK = 4096;
constexpr DWORD GIVE_UP_MS = 2000;

HANDLE open_port(const std::wstring& path) {
    return CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                       FILE_FLAG_OVERLAPPED, nullptr);
}

std::string system_text(DWORD code) {
    char* text = nullptr;
    FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                       FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string out = text ? text : "";
    if (text)
        LocalFree(text);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' '))
        out.pop_back();
    return out;
}

struct ReadOutcome {
    bool finished = false; // within GIVE_UP_MS
    bool ok = false;
    DWORD bytes = 0;
    DWORD error = 0;
    ULONGLONG ms = 0;
};

// One overlapped read of `wanted` bytes, given up (cancelled) after GIVE_UP_MS.
ReadOutcome read_once(HANDLE port, DWORD wanted) {
    static char buffer[READ_CHUNK];
    ReadOutcome r;
    OVERLAPPED request{};
    request.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    const ULONGLONG start = GetTickCount64();
    if (!ReadFile(port, buffer, wanted, nullptr, &request) && GetLastError() != ERROR_IO_PENDING) {
        r.finished = true;
        r.error = GetLastError();
        CloseHandle(request.hEvent);
        return r;
    }
    r.finished = WaitForSingleObject(request.hEvent, GIVE_UP_MS) == WAIT_OBJECT_0;
    if (!r.finished)
        CancelIoEx(port, &request);
    r.ok = GetOverlappedResult(port, &request, &r.bytes, TRUE);
    r.error = r.ok ? 0 : GetLastError();
    r.ms = GetTickCount64() - start;
    CloseHandle(request.hEvent);
    return r;
}

bool set_timeouts(HANDLE port, DWORD interval, DWORD multiplier, DWORD constant) {
    COMMTIMEOUTS t{};
    t.ReadIntervalTimeout = interval;
    t.ReadTotalTimeoutMultiplier = multiplier;
    t.ReadTotalTimeoutConstant = constant;
    t.WriteTotalTimeoutConstant = 500;
    return SetCommTimeouts(port, &t);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: com_port_probe PORT (e.g. COM7)\n");
        return 2;
    }
    const std::string name = argv[1];
    const std::wstring path = L"\\\\.\\" + std::wstring(name.begin(), name.end());
    const HANDLE port = open_port(path);
    if (port == INVALID_HANDLE_VALUE) {
        std::printf("PROBE open: failed, error %lu: %s\n", GetLastError(),
                    system_text(GetLastError()).c_str());
        return 2;
    }
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    GetCommState(port, &dcb);
    dcb.BaudRate = CBR_115200;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    SetCommState(port, &dcb);

    const HANDLE second = open_port(path);
    if (second == INVALID_HANDLE_VALUE) {
        const DWORD e = GetLastError();
        std::printf("PROBE exclusive_open: refused, error %lu: %s\n", e, system_text(e).c_str());
    } else {
        std::printf("PROBE exclusive_open: NOT refused, a second handle opened\n");
        CloseHandle(second);
    }

    set_timeouts(port, MAXDWORD, MAXDWORD, 500);
    PurgeComm(port, PURGE_RXCLEAR);
    ReadOutcome whole = read_once(port, READ_CHUNK);
    if (whole.finished && whole.ok)
        std::printf("PROBE whole_buffer_read: returned %lu bytes after %llu ms\n", whole.bytes,
                    whole.ms);
    else if (whole.finished)
        std::printf("PROBE whole_buffer_read: failed, error %lu: %s\n", whole.error,
                    system_text(whole.error).c_str());
    else
        std::printf("PROBE whole_buffer_read: NOT returned, still pending after %lu ms "
                    "(cancelled then, with %lu bytes in its buffer)\n",
                    GIVE_UP_MS, whole.bytes);

    PurgeComm(port, PURGE_RXCLEAR);
    const ReadOutcome first = read_once(port, 1);
    COMSTAT status{};
    DWORD errors = 0;
    ClearCommError(port, &errors, &status);
    const DWORD queued = status.cbInQue;
    const ReadOutcome rest = queued > 0 ? read_once(port, queued < READ_CHUNK ? queued : READ_CHUNK)
                                        : ReadOutcome{true, true, 0, 0, 0};
    if (first.finished && first.ok && rest.finished && rest.ok)
        std::printf("PROBE queued_read: returned %lu + %lu bytes after %llu + %llu ms\n",
                    first.bytes, rest.bytes, first.ms, rest.ms);
    else
        std::printf("PROBE queued_read: NOT returned in time (first: %s, rest: %s)\n",
                    first.finished ? "done" : "pending", rest.finished ? "done" : "pending");
    CloseHandle(port);
    return 0;
}
