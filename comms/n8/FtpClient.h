// An FTP client for the configuration file of an N8 unit, on libcurl.
//
// One client keeps one logged-in control connection between requests until
// Quit. Passive mode; the user name and password go to libcurl's own options,
// never into a URL, a log or a message. A request runs in the calling thread:
// every round (about 30 ms) OnIdle is asked whether to go on (a worker checks
// its Cancel, the window thread lets its messages through), and every wait on
// the server is bounded by the time-outs. A request started while another
// runs fails at once; Quit during a request ends it and then the session.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// An FTP reply code that counts as success: 200..299 except 201.
bool FtpStatusSucceeded(int status);
// The size in a reply to SIZE ("213 1234"); false for any other reply.
bool ParseFtpSizeReply(const QString& reply, qint64& size);

class TFtpClient
{
public:
    struct TTimeouts
    {
        int ConnectMs = 10000;
        // Longest wait for one reply of the server.
        int ResponseMs = 30000;
        // A transfer that moves nothing for this long fails.
        int StallMs = 30000;
    };

    TFtpClient();
    ~TFtpClient();
    TFtpClient(const TFtpClient&) = delete;
    TFtpClient& operator=(const TFtpClient&) = delete;

    // A changed host, port or login takes effect with the next request; the
    // open connection is closed.
    void SetHost(const QString& host, int port);
    void SetCredentials(const QString& userName, const QString& password);
    void SetTimeouts(const TTimeouts& timeouts) { FTimeouts = timeouts; }

    // Asked about every 30 ms while a request runs; false cancels it.
    std::function<bool()> OnIdle;
    // Bytes moved so far by a get or put.
    std::function<void(qint64 count)> OnProgress;

    // Connects and logs in (nothing more).
    bool Login();
    // The file's size (SIZE in binary mode).
    bool Size(const QString& remoteFile, qint64& size);
    // The file's bytes replace `data` (only when the get succeeded).
    bool Get(const QString& remoteFile, QByteArray& data);
    bool Put(const QString& remoteFile, const QByteArray& data);
    // Ends the session (QUIT) and closes the connection.
    void Quit();

    bool IsConnected() const { return FConnected; }
    // The password of the session (for the unit's connection history).
    const QString& Password() const { return FPassword; }
    // Of the last request: the server's reply code (0 when none came), the
    // libcurl result, the server's last reply line, success.
    int LastStatus() const { return FLastStatus; }
    int LastError() const { return FLastError; }
    QString LastReply() const { return FLastReply; }
    bool LastSucceeded() const { return FLastSucceeded; }
    bool LastCancelled() const { return FLastCancelled; }

private:
    struct TRequest;
    bool Perform(TRequest& request);
    // The URL of a path on the server ("" for the login directory); empty
    // when the host or path cannot make one.
    QByteArray UrlFor(const QString& remoteFile) const;
    void EnsureHandles();

    void* FMulti = nullptr;
    void* FEasy = nullptr;
    QString FHost;
    int FPort = 21;
    QString FUserName;
    QString FPassword;
    TTimeouts FTimeouts;
    bool FConnected = false;
    int FLastStatus = -1;
    int FLastError = -1;
    QString FLastReply;
    bool FLastSucceeded = false;
    bool FLastCancelled = false;
    bool FBusy = false;
    bool FQuitPending = false;
};
