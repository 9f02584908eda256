/*
 * Runs a one-connection FTP server on loopback in a background thread, so tests can meet odd
 * replies, cut connections and stalls on cue. The constructor binds a listener on a kernel-chosen
 * port and starts Run. Run accepts one control connection, greets it and answers up to 20
 * commands; the Mode decides which reply, data stream or silence each command meets. PASV opens a
 * second listener whose port goes into the 227 reply, and the next MLSD, LIST or RETR accepts on
 * it. Each blocking call waits a bounded time and the loops check stop_, so the destructor can set
 * stop_ and join without hanging.
 */
#pragma once

// A scripted FTP server on 127.0.0.1 for the faults a real server will not show on demand.

#include <QByteArray>
#include <QtGlobal>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace ftptest {

// A scripted FTP server on 127.0.0.1 for one control connection; every wait of its thread is bounded.
class ScriptedServer
{
public:
    // Each mode scripts one behaviour. ListOnly differs only in its FEAT reply, which leaves out
    // MLST; its listings are the plain LIST-format ones.
    enum class Mode
    {
        // Accepts the control connection but never sends even the greeting, and holds it open
        // until the destructor.
        Silent,
        // Sends one whole MLSD line and part of the next, then closes the data and control
        // connections with no completion reply.
        CloseMidListing,
        // Accepts the data connection and sends 150, then nothing on either connection until the
        // destructor.
        SilentData,
        ListOnly,
        // Refuses MLSD with 500 and drops the data listener that PASV opened.
        UnknownMlsd,
        MlsdWithoutPath,      // "MLSD path" is refused as a syntax error: CWD, then MLSD
        AbortedTransfer,      // the listing's data connection closes early and the transfer is reported aborted
        LosesConnectionInSub, // LIST only; listing "/sub/" ends the control connection without a word
        DripListing,          // the listing comes a byte every 250 ms, complete after 10 s
        DripDownload,         // RETR sends a byte every 100 ms, complete after 4 s
        SlowDownload          // RETR sends 256 bytes every 100 ms, complete after 1.5 s
    };

    // `raiseOnDrip` is set once the first slow byte has gone out.
    explicit ScriptedServer(Mode mode, std::atomic<bool>* raiseOnDrip = nullptr)
        : mode_(mode), raiseOnDrip_(raiseOnDrip)
    {
        // Binds before the thread starts, so port() is valid as soon as the constructor returns.
        listener_ = Listen(&port_);
        thread_ = std::thread([this] { Run(); });
    }
    ~ScriptedServer()
    {
        // Set before join, because join returns only once Run next checks stop_; a read on the
        // control connection can hold it for up to its 5 s time-out.
        stop_ = true;
        thread_.join();
        ::close(listener_);
    }
    quint16 port() const { return port_; }

private:
    static int Listen(quint16* port)
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), size);
        ::listen(fd, 4);
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
        *port = ntohs(address.sin_port);
        timeval tv{0, 200 * 1000};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv); // accept() wakes up to look at stop_
        return fd;
    }

    int Accept(int listener)
    {
        // Each accept returns after at most the listener's 200 ms receive time-out, so the tries
        // bound the wait. The result is -1 when no client came or stop_ was set.
        for (int i = 0; i < 50 && !stop_; ++i) { // at most 10 s
            const int fd = ::accept(listener, nullptr, nullptr);
            if (fd >= 0) {
                // A 5 s receive time-out on the accepted socket ends ReadCommand with an empty
                // line when the client is silent, and that ends Run's command loop.
                timeval tv{5, 0};
                ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
                return fd;
            }
        }
        return -1;
    }

    // MSG_NOSIGNAL keeps a send to a closed peer from raising SIGPIPE. The result is ignored, so a
    // lost client shows up only at the next read.
    static void Say(int fd, const char* text) { (void)::send(fd, text, std::strlen(text), MSG_NOSIGNAL); }

    // Sends `total` bytes in pieces of `piece`, one every `pauseMs`; false when the client went away first.
    bool Drip(int data, qsizetype total, qsizetype piece, int pauseMs)
    {
        // Each repeated line is 42 bytes, so total / 40 + 1 copies always cover total. For 3840
        // that is 97 copies, or 4074 bytes.
        const QByteArray listing = QByteArray("type=file;modify=20260304143705; one.txt\r\n").repeated(total / 40 + 1);
        // Both callers pass a total that is a multiple of piece: 40 pieces of 1 byte, or 15 pieces
        // of 256 bytes making 3840. So exactly total bytes go out.
        for (qsizetype sent = 0; sent < total && !stop_; sent += piece) {
            // A short or failed send means the client closed the data connection; the caller then
            // leaves out the 226 reply.
            if (::send(data, listing.constData() + sent, size_t(piece), MSG_NOSIGNAL) != piece)
                return false;
            if (raiseOnDrip_)
                *raiseOnDrip_ = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs)); // the server's own pace
        }
        // False when stop_ cut the transfer short, so an interrupted transfer is never reported as
        // complete.
        return !stop_;
    }

    // Reads one byte at a time up to '\n'. The receive time-out, a closed connection or an error
    // also ends the line. trimmed() drops the '\r', so EOF gives an empty command.
    static QByteArray ReadCommand(int fd)
    {
        QByteArray line;
        char c = 0;
        while (::recv(fd, &c, 1, 0) == 1 && c != '\n')
            line += c;
        return line.trimmed();
    }

    void Run()
    {
        const int control = Accept(listener_);
        if (control < 0)
            return;
        // No 220 greeting: the client gets a connection that never speaks.
        if (mode_ == Mode::Silent) {
            while (!stop_)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ::close(control);
            return;
        }
        Say(control, "220 scripted\r\n");
        // Holds the listener of the last PASV. It is -1 before any PASV and after a refused MLSD
        // dropped it.
        int dataListener = -1;
        // The folder of the last CWD or MLSD argument, kept even when CWD was refused; only the
        // LosesConnectionInSub check reads it.
        QByteArray cwd;
        // At most 20 commands per session, another bound on the thread's life.
        for (int i = 0; i < 20; ++i) {
            QByteArray command = ReadCommand(control);
            if (command.isEmpty())
                break;
            // Checked before the MLSD path is split off, so only the form with an argument is
            // refused; a bare MLSD after CWD is served below.
            if (command.startsWith("MLSD ") && mode_ == Mode::MlsdWithoutPath) {
                Say(control, "501 No arguments, please\r\n");
                ::close(dataListener);
                dataListener = -1;
                continue;
            }
            // Turns "MLSD /x/" into cwd "/x/" and a bare "MLSD", so the branches below match
            // either form.
            if (command.startsWith("MLSD ")) {
                cwd = command.mid(5);
                command = "MLSD";
            }
            if (command.startsWith("USER")) {
                Say(control, "230 in\r\n");
            } else if (command == "FEAT") {
                // These two modes advertise only UTF8; every other mode advertises MLST with the
                // type and modify facts.
                const bool listOnly = mode_ == Mode::ListOnly || mode_ == Mode::LosesConnectionInSub;
                Say(control, listOnly ? "211-Features:\r\n UTF8\r\n211 End\r\n"
                                      : "211-Features:\r\n MLST type*;modify*;\r\n211 End\r\n");
            } else if (command.startsWith("PASV")) {
                quint16 dataPort = 0;
                dataListener = Listen(&dataPort);
                // The port goes out as two bytes, high then low. Port 40000 gives 156,64, since
                // 156 * 256 + 64 = 40000.
                Say(control, QByteArray("227 Entering Passive Mode (127,0,0,99," + QByteArray::number(dataPort >> 8) +
                                        ',' + QByteArray::number(dataPort & 0xFF) + ")\r\n")
                                 .constData());
            } else if (command == "MLSD" && mode_ == Mode::UnknownMlsd) {
                Say(control, "500 Command not understood\r\n");
                ::close(dataListener);
                dataListener = -1;
            } else if ((command == "MLSD" || command == "LIST") && mode_ == Mode::LosesConnectionInSub &&
                       cwd == "/sub/") {
                // Ends the session: the control connection closes with no reply to this listing.
                break;
            } else if (command == "MLSD" || command == "LIST") {
                // The data connection is accepted, waiting up to 10 s, before 150 goes out on the
                // control connection.
                const int data = Accept(dataListener);
                Say(control, "150 here it comes\r\n");
                if (mode_ == Mode::CloseMidListing) {
                    // The second line is cut off mid-entry, and the loop ends without 226.
                    Say(data, "type=file;modify=20260304143705; one.txt\r\ntype=file;modi");
                    ::close(data);
                    break;
                }
                if (mode_ == Mode::AbortedTransfer) {
                    Say(data, "type=file;modify=20260304143705; one.txt\r\n");
                    ::close(data);
                    // 426 goes out after the data connection closes, and the session carries on
                    // with the next command.
                    Say(control, "426 Connection closed; transfer aborted\r\n");
                    continue;
                }
                if (mode_ == Mode::DripListing) {
                    // 40 bytes, one every 250 ms; 226 is sent only when all of them went out.
                    const bool whole = Drip(data, 40, 1, 250);
                    ::close(data);
                    if (whole)
                        Say(control, "226 done\r\n");
                    continue;
                }
                if (mode_ == Mode::SilentData) {
                    while (!stop_)
                        std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    ::close(data);
                    break;
                }
                if (mode_ == Mode::MlsdWithoutPath) {
                    Say(data, "type=file;size=5;modify=20240102000000; old file.txt\r\n"
                              "type=dir;modify=20240102000000; sub\r\n");
                    ::close(data);
                    Say(control, "226 done\r\n");
                    continue;
                }
                // The default listing: LIST-format lines for one file and two folders, after a
                // "total" line. One of the names has a space in it.
                Say(data, "total 2\r\n-rw-r--r-- 1 u g 5 Jan  2  2024 old file.txt\r\n"
                          "drwxr-xr-x 2 u g 4096 Jan  2  2024 sub\r\n"
                          "drwxr-xr-x 2 u g 4096 Jan  2  2024 caf\xE9\r\n");
                ::close(data);
                Say(control, "226 done\r\n");
            } else if (command.startsWith("SIZE ")) {
                // The sizes match what RETR sends: 40 bytes for DripDownload, 3840 for every other
                // mode.
                Say(control, mode_ == Mode::DripDownload ? "213 40\r\n" : "213 3840\r\n");
            } else if (command.startsWith("RETR ")) {
                const int data = Accept(dataListener);
                Say(control, "150 here it comes\r\n");
                // DripDownload sends 40 pieces of 1 byte; every other mode sends 15 pieces of 256
                // bytes. Both wait 100 ms between pieces.
                const bool whole = mode_ == Mode::DripDownload ? Drip(data, 40, 1, 100) : Drip(data, 3840, 256, 100);
                ::close(data);
                if (whole)
                    Say(control, "226 done\r\n");
            } else if (command.startsWith("CWD ")) {
                const QByteArray path = command.mid(4);
                cwd = path;
                // Only these three folders exist; any other path gets 550, though cwd already
                // holds it.
                Say(control, path == "/" || path == "/sub/" || path == "/caf\xE9/" ? "250 ok\r\n" : "550 no\r\n");
            } else if (command == "QUIT") {
                Say(control, "221 bye\r\n");
                break;
            } else {
                Say(control, "200 ok\r\n"); // OPTS, TYPE
            }
        }
        // Closes the last PASV listener if it is still open. The control connection closes on
        // every exit from the loop.
        if (dataListener >= 0)
            ::close(dataListener);
        ::close(control);
    }

    Mode mode_;
    // Not owned; the caller's flag must outlive the server.
    std::atomic<bool>* raiseOnDrip_ = nullptr;
    int listener_ = -1;
    quint16 port_ = 0;
    // Written by the destructor's thread and read by Run, hence atomic.
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace ftptest
