/*
 * Runs FTP requests through libcurl in the calling thread and calls OnIdle between short waits so
 * the program can go on working. Login, Size, Get and Put each fill a TRequest and pass it to
 * Perform, which builds the URL, sets the options, drives the transfer and records status, error
 * and last reply. The libcurl handles outlive a request so that the next one can reuse the server
 * connection; another host, port, user or password discards them. FBusy keeps a second request out
 * while one runs and makes Quit wait for its end.
 */
#include "comms/n8/FtpClient.h"

#include <QHostAddress>
#include <QUrl>

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <mutex>

bool FtpStatusSucceeded(int status)
{
    // Takes the 2xx replies except 201: 226 and 250 succeed, 331 and 550 do not.
    return status >= 200 && status <= 299 && status != 201;
}

bool ParseFtpSizeReply(const QString& reply, qint64& size)
{
    const QString line = reply.trimmed();
    // Five characters is the shortest valid reply, "213 0". The space at index 3 rules out the
    // "213-" that opens a multi-line reply.
    if (line.size() < 5 || !line.startsWith(QLatin1String("213")) || line.at(3) != QLatin1Char(' '))
        return false;
    const QString digits = line.mid(4).trimmed();
    // Eighteen digits always fit a qint64, whose largest value has nineteen, so the conversion
    // below cannot overflow.
    if (digits.isEmpty() || digits.size() > 18)
        return false;
    // The explicit test refuses signs, inner spaces and non-ASCII digits. "213 1048576" passes and
    // gives 1048576; on any refusal size is left alone.
    for (const QChar c : digits)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    size = digits.toLongLong();
    return true;
}

namespace {

// Upper limit of one wait in Perform, and so roughly how often OnIdle gets its turn on a quiet
// connection.
constexpr int PollMs = 30;

void InitCurlOnce()
{
    // libcurl's global set-up belongs before the first handle and once per process, however many
    // clients are created.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

long CeilSeconds(int ms)
{
    // Rounds up to whole seconds with a minimum of one: 1500 ms gives 2. A plain division would
    // turn 500 ms into 0, which switches libcurl's low-speed check off.
    return std::max(1L, long((ms + 999) / 1000));
}

// A path is sent to the server in a command line: no line breaks in it.
bool IsSafePath(const QString& path)
{
    // A zero character is refused too, as libcurl takes C strings and would cut the path there.
    return !path.contains(QLatin1Char('\r')) && !path.contains(QLatin1Char('\n')) && !path.contains(QChar(0));
}

} // namespace

// The state of one request. libcurl hands its address back to the static callbacks as self, so it
// must stay in place until Perform has removed the handle.
struct TFtpClient::TRequest
{
    enum TKind
    {
        Login,
        Size,
        Get,
        Put
    };
    TKind Kind = Login;
    QString RemoteFile;
    QByteArray Received;
    // Not owned: points to the caller's array, which has to stay unchanged until Perform returns.
    const QByteArray* Upload = nullptr;
    qsizetype UploadOffset = 0;
    // Starts at -1 so that a first count of 0 is reported as well.
    qint64 LastProgress = -1;
    TFtpClient* Client = nullptr;
    QString LastReply;

    static size_t Write(char* data, size_t size, size_t count, void* self)
    {
        auto* request = static_cast<TRequest*>(self);
        request->Received.append(data, qsizetype(size * count));
        // Any other count than the one received would make libcurl abort the transfer.
        return size * count;
    }
    static size_t Read(char* buffer, size_t size, size_t count, void* self)
    {
        auto* request = static_cast<TRequest*>(self);
        const qsizetype left = request->Upload->size() - request->UploadOffset;
        // Once everything is sent the chunk is 0, which tells libcurl that the upload is complete.
        const qsizetype chunk = std::min<qsizetype>(left, qsizetype(size * count));
        std::copy_n(request->Upload->constData() + request->UploadOffset, chunk, buffer);
        request->UploadOffset += chunk;
        return size_t(chunk);
    }
    // Every line of the server's replies; the last one is kept.
    static size_t Header(char* data, size_t size, size_t count, void* self)
    {
        auto* request = static_cast<TRequest*>(self);
        const QString line = QString::fromLatin1(data, qsizetype(size * count)).trimmed();
        // Only lines that begin with a three-digit code are kept, so free text inside a multi-line
        // reply does not replace the code line. Size reads its answer from here.
        if (line.size() >= 3 && line.at(0).isDigit() && line.at(1).isDigit() && line.at(2).isDigit())
            request->LastReply = line;
        return size * count;
    }
    static int Progress(void* self, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t uploaded)
    {
        auto* request = static_cast<TRequest*>(self);
        const qint64 count = request->Kind == Put ? qint64(uploaded) : qint64(downloaded);
        // libcurl calls this repeatedly even when nothing has moved, so only a changed count is
        // passed on, and only for real transfers.
        if (count != request->LastProgress && (request->Kind == Get || request->Kind == Put)) {
            request->LastProgress = count;
            if (request->Client->OnProgress)
                request->Client->OnProgress(count);
        }
        // Zero means go on; cancelling is done in Perform's loop instead.
        return 0;
    }
};

TFtpClient::TFtpClient()
{
    InitCurlOnce();
}

TFtpClient::~TFtpClient()
{
    Quit();
}

void TFtpClient::SetHost(const QString& host, int port)
{
    // A session belongs to one host and port, so a change ends it; setting the same values again
    // keeps it open.
    if (host != FHost || port != FPort)
        Quit();
    FHost = host;
    FPort = port;
}

void TFtpClient::SetCredentials(const QString& userName, const QString& password)
{
    if (userName != FUserName || password != FPassword)
        Quit();
    FUserName = userName;
    FPassword = password;
}

void TFtpClient::EnsureHandles()
{
    // Creates only what Quit has released, so between requests the handles and their open
    // connection are kept.
    if (!FMulti)
        FMulti = curl_multi_init();
    if (!FEasy)
        FEasy = curl_easy_init();
}

void TFtpClient::Quit()
{
    // Asked from a window message handled during a request: the request
    // stops and the session ends after it.
    if (FBusy) {
        FQuitPending = true;
        return;
    }
    FQuitPending = false;
    // The easy handle goes before the multi handle. Perform has already detached it, since FBusy
    // is cleared only after that.
    if (FEasy)
        curl_easy_cleanup(static_cast<CURL*>(FEasy));
    if (FMulti)
        curl_multi_cleanup(static_cast<CURLM*>(FMulti));
    FEasy = nullptr;
    FMulti = nullptr;
    FConnected = false;
}

// Builds the address for libcurl, or returns an empty array for a host, port or path that may not
// be used; Perform then fails without touching the network.
QByteArray TFtpClient::UrlFor(const QString& remoteFile) const
{
    QByteArray host;
    QHostAddress address;
    if (address.setAddress(FHost)) {
        // An IPv6 address needs brackets, or its colons would run into the one before the port.
        host = address.protocol() == QAbstractSocket::IPv6Protocol ? "[" + address.toString().toLatin1() + "]"
                                                                   : address.toString().toLatin1();
    } else {
        host = QUrl::toAce(FHost);
        if (host.isEmpty())
            return QByteArray();
        // After conversion to ASCII form only letters, digits, "-" and "." may remain, so a host
        // text cannot bring in a user name, port or path of its own.
        for (const char c : host)
            if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.'))
                return QByteArray();
    }
    if (FPort < 1 || FPort > 65535 || !IsSafePath(remoteFile))
        return QByteArray();
    QByteArray url = "ftp://" + host + ":" + QByteArray::number(FPort) + "/";
    // An absolute path starts at the server's root ("%2F"), not at the login
    // directory.
    QString path = remoteFile;
    if (path.startsWith(QLatin1Char('/'))) {
        url += "%2F";
        path.remove(0, 1);
    }
    const QStringList segments = path.split(QLatin1Char('/'));
    for (qsizetype i = 0; i < segments.size(); ++i) {
        if (i > 0)
            url += '/';
        // Each segment is encoded by itself so the slashes stay separators: "/etc/a b.cfg" becomes
        // "%2Fetc/a%20b.cfg".
        url += QUrl::toPercentEncoding(segments[i]);
    }
    return url;
}

bool TFtpClient::Perform(TRequest& request)
{
    // One request at a time (a window message handled during a request
    // cannot start another); the running one keeps its results.
    if (FBusy)
        return false;
    // Results of the previous request are cleared first. A call refused above as busy leaves them
    // untouched.
    FLastStatus = -1;
    FLastError = -1;
    FLastReply.clear();
    FLastSucceeded = false;
    FLastCancelled = false;
    // Login and Size use the bare server address; the path for Size travels in its own command
    // instead.
    const QByteArray url =
        UrlFor(request.Kind == TRequest::Get || request.Kind == TRequest::Put ? request.RemoteFile : QString());
    if (url.isEmpty()) {
        FLastStatus = 0;
        FLastError = CURLE_URL_MALFORMAT;
        FConnected = false;
        return false;
    }
    EnsureHandles();
    auto* easy = static_cast<CURL*>(FEasy);
    auto* multi = static_cast<CURLM*>(FMulti);
    request.Client = this;
    // Drops the options of the previous request but keeps the live connection.
    curl_easy_reset(easy);
    const QByteArray user = FUserName.toUtf8();
    const QByteArray password = FPassword.toUtf8();
    curl_easy_setopt(easy, CURLOPT_URL, url.constData());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(easy, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(easy, CURLOPT_PASSWORD, password.constData());
    // Stops libcurl from using signals for its time-outs, which would be unsafe with several
    // threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, long(FTimeouts.ConnectMs));
    curl_easy_setopt(easy, CURLOPT_SERVER_RESPONSE_TIMEOUT, CeilSeconds(FTimeouts.ResponseMs));
    // Less than one byte per second over the stall time ends the transfer.
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, CeilSeconds(FTimeouts.StallMs));
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &TRequest::Header);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &request);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &TRequest::Progress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &request);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &TRequest::Write);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &request);
    curl_slist* quote = nullptr;
    switch (request.Kind) {
    case TRequest::Login:
        // No body means no file transfer: connecting and logging in is the whole request.
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
        break;
    case TRequest::Size:
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
        // The reported size can depend on the transfer type, so binary is chosen before SIZE is
        // asked.
        quote = curl_slist_append(quote, "TYPE I");
        quote = curl_slist_append(quote, ("SIZE " + request.RemoteFile.toUtf8()).constData());
        // libcurl keeps the pointer without copying the list, so the list is freed only after the
        // handle is detached.
        curl_easy_setopt(easy, CURLOPT_QUOTE, quote);
        break;
    case TRequest::Get:
        break;
    case TRequest::Put:
        curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(easy, CURLOPT_READFUNCTION, &TRequest::Read);
        curl_easy_setopt(easy, CURLOPT_READDATA, &request);
        curl_easy_setopt(easy, CURLOPT_INFILESIZE_LARGE, curl_off_t(request.Upload->size()));
        break;
    }

    // Without a word from libcurl the request counts as a lost connection.
    CURLcode result = CURLE_RECV_ERROR;
    bool done = false;
    FBusy = true;
    curl_multi_add_handle(multi, easy);
    while (!done) {
        int running = 0;
        curl_multi_perform(multi, &running);
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == easy) {
                result = message->data.result;
                done = true;
            }
        }
        if (done || running == 0)
            break;
        // Window messages handled in OnIdle may call Quit, which then only sets FQuitPending; that
        // is noticed here straight away and ends the request as cancelled.
        if ((OnIdle && !OnIdle()) || FQuitPending) {
            result = CURLE_ABORTED_BY_CALLBACK;
            FLastCancelled = true;
            break;
        }
        // Returns early when the connection has something to do, so the poll time does not slow a
        // transfer down.
        curl_multi_poll(multi, nullptr, 0, PollMs, nullptr);
    }
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    curl_multi_remove_handle(multi, easy);
    // Unset before the list is freed, so the reused handle holds no dangling pointer.
    curl_easy_setopt(easy, CURLOPT_QUOTE, nullptr);
    curl_slist_free_all(quote);
    // The password does not stay in the handle longer than the request.
    curl_easy_setopt(easy, CURLOPT_PASSWORD, "");
    // Has to be cleared before the Quit further down, which would otherwise just mark itself
    // pending again.
    FBusy = false;

    FLastStatus = int(status);
    FLastError = int(result);
    FLastReply = request.LastReply;
    // Both must agree: libcurl finished without an error and the server's last code is a success.
    FLastSucceeded = result == CURLE_OK && FtpStatusSucceeded(FLastStatus);
    switch (result) {
    case CURLE_OK:
    case CURLE_QUOTE_ERROR:
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_UPLOAD_FAILED:
    case CURLE_REMOTE_ACCESS_DENIED:
        // The server answered and the session goes on.
        FConnected = true;
        break;
    default:
        FConnected = false;
        break;
    }
    // Carries out a Quit asked for during the request; the results are already stored, so they
    // survive it.
    if (FQuitPending)
        Quit();
    return FLastSucceeded;
}

bool TFtpClient::Login()
{
    TRequest request;
    request.Kind = TRequest::Login;
    return Perform(request);
}

bool TFtpClient::Size(const QString& remoteFile, qint64& size)
{
    // Checked here because this path goes into a SIZE command and does not pass through UrlFor.
    if (!IsSafePath(remoteFile)) {
        FLastStatus = 0;
        FLastSucceeded = false;
        return false;
    }
    TRequest request;
    request.Kind = TRequest::Size;
    request.RemoteFile = remoteFile;
    if (!Perform(request))
        return false;
    // A success code alone is not enough, as the last reply must also be a well-formed 213 line.
    if (!ParseFtpSizeReply(FLastReply, size)) {
        FLastSucceeded = false;
        return false;
    }
    return true;
}

bool TFtpClient::Get(const QString& remoteFile, QByteArray& data)
{
    TRequest request;
    request.Kind = TRequest::Get;
    request.RemoteFile = remoteFile;
    if (!Perform(request))
        return false;
    // Assigned only after success, so a broken transfer leaves the caller's data as it was.
    data = request.Received;
    return true;
}

bool TFtpClient::Put(const QString& remoteFile, const QByteArray& data)
{
    TRequest request;
    request.Kind = TRequest::Put;
    request.RemoteFile = remoteFile;
    // Borrowed, not copied, which works because Perform returns only when the request is over.
    request.Upload = &data;
    return Perform(request);
}
