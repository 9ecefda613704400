/*
 * Exercises TUpdaterThread's update check end to end against an in-process HTTP server on the
 * loopback interface, which the check finds through the TALLOWQUINCE_SITE environment variable.
 * Each test routes canned responses to request targets, starts a check, waits for the check object
 * to delete itself, then compares the requests the server saw, the message boxes recorded and the
 * URLs the check asked to open. init and cleanup rebuild the server, environment override, message
 * recorder and URL opener for every test function and reset Settings, so no test inherits
 * another's state. main also serves as the child process of abandonedAtExit: when
 * TQ_UPDATE_EXIT_SCENARIO is set it runs RunExitScenario instead of the test suite.
 */
#include "core/Messages.h"
#include "core/SettingsUnit.h"
#include "core/Shell.h"
#include "support/TestSupport.h"
#include "update/UpdaterThreadUnit.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The request target a check from this build is expected to ask for; answers are routed to it and
// the request line is compared against it.
const QByteArray kTarget = "/version/tallowquince.php?ver=1.4.0.51"_ba;
// The download link placed in answers; after a Yes it is the URL expected at the URL opener.
const QByteArray kLink = "http://127.0.0.1/tallowquince/download"_ba;
// The offer text up to the version; the tests append the offered version as sent, then the notes
// block when there are notes.
const QString kOffer =
    u"A newer version of Tallowquince is available to download.\r\n"
    u"Would you like to download it now? New Version: "_s;
// The report expected only from a non-silent check that finds no newer version.
const QString kNoUpdate = u"There are no Tallowquince updates available."_s;
// The answer size limit: one row answers with exactly this many bytes, others with one byte more.
constexpr qsizetype kMiB = 1024 * 1024;

// One answer of the test server: the bytes it writes, whether it then closes the connection
// or keeps it open without another word, and whether it waits for release() first.
struct Response {
    // Written to the socket as they are, so a response may be a deliberately incomplete HTTP
    // message.
    QByteArray bytes;
    // When false the socket stays open after writing, so only the check's own time-out or size
    // limit can end the exchange.
    bool close = true;
    // Held responses are queued by answer() and written only by release(), letting a test act
    // while a request is outstanding.
    bool held = false;
};

// Content-Length always equals the body size, so these responses are complete; extraHeaders must
// end each header with CRLF because it is inserted just before the blank line.
Response Http(int status, const QByteArray& body, const QByteArray& extraHeaders = {}) {
    return {
        "HTTP/1.1 " + QByteArray::number(status) +
        " Test\r\nContent-Type: text/xml\r\nContent-Length: " + QByteArray::number(body.size()) +
        "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body};
}

// Used both for a server that never answers (no bytes) and for one that sends a partial or endless
// body and then falls silent.
Response Stalled(const QByteArray& bytes = {}) {
    return {bytes, false};
}

Response Held(Response response) {
    response.held = true;
    return response;
}

// The link and the notes are inserted without escaping, so callers pass XML-ready text, as the
// "&amp;" in the https row shows.
QByteArray Answer(const QByteArray& version, const QByteArray& link = kLink,
                  const QByteArray& notes = {}) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tallowquince><version value=\"" + version +
           "\"/><link value=\"" + link + "\"/>" + notes + "</tallowquince>\n";
}

// The answer grown to exactly `size` bytes by a comment after the document element.
QByteArray Padded(const QByteArray& answer, qsizetype size) {
    // The 7 is the length of "<!--" plus "-->"; for example a 200-byte answer padded to 1 MiB gets
    // 1048576 - 207 spaces. Requires size to be at least answer.size() + 7.
    return answer + "<!--" + QByteArray(size - answer.size() - 7, ' ') + "-->";
}

// A small HTTP/1.1 server on 127.0.0.1: one request per connection, answered from a table
// of request targets; several answers for one target are given in the order of arrival.
class TestServer : public QObject {
public:
    // What the tests check about each request: the trimmed request line and the User-Agent value.
    struct Request {
        QByteArray line;
        QByteArray userAgent;
    };

    // Listens on a port the system picks; init fails the test when listening stays false.
    TestServer() {
        connect(&server, &QTcpServer::newConnection, this, &TestServer::accept);
        listening = server.listen(QHostAddress::LocalHost);
    }

    // The port is only known after listen(), which is why the site is handed to the check through
    // the environment at run time.
    QString site() const { return u"http://127.0.0.1:%1"_s.arg(server.serverPort()); }
    // Answers for one target queue up; answer() consumes them while more than one remains, so the
    // last one is repeated for any later request.
    void route(const QByteArray& target, const Response& response) {
        routes[target].append(response);
    }
    // QPointer turns null for sockets already deleted after the client disconnected, so held
    // answers to checks that gave up are skipped.
    void release() {
        for (const auto& [socket, response] : std::as_const(held)) {
            if (socket) {
                send(socket, response);
            }
        }
        held.clear();
    }

    bool listening = false;
    QList<Request> requests;
    int closed = 0;  // answers written in full and their connections closed

private:
    // Each connection gets its own buffer, shared by the lambda's copies through shared_ptr;
    // deleteLater on disconnect frees the socket.
    void accept() {
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            auto buffer = std::make_shared<QByteArray>();
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                // Testing for the blank line before appending makes the request answered exactly
                // once, even if more bytes arrive after the head.
                const bool complete = buffer->contains("\r\n\r\n");
                *buffer += socket->readAll();
                if (!complete && buffer->contains("\r\n\r\n")) {
                    answer(socket, *buffer);
                }
            });
        }
    }

    void answer(QTcpSocket* socket, const QByteArray& head) {
        // Only the head before the blank line is parsed; lines split on LF keep their CR, which
        // trimmed() removes.
        const QList<QByteArray> lines = head.left(head.indexOf("\r\n\r\n")).split('\n');
        Request request{lines.first().trimmed(), {}};
        for (const QByteArray& line : lines) {
            if (line.toLower().startsWith("user-agent:")) {
                // 11 is the length of "user-agent:", matched case-insensitively through toLower().
                request.userAgent = line.mid(11).trimmed();
            }
        }
        requests.append(request);
        // The target is the second word of the request line; an unknown target creates an empty
        // entry and so gets the 404 below.
        QList<Response>& answers = routes[request.line.split(' ').value(1)];
        // No routed answer gives 404; several give the oldest, removed; a single one is reused
        // without removing it.
        const Response response = answers.isEmpty()    ? Http(404, "no such page")
                                  : answers.size() > 1 ? answers.takeFirst()
                                                       : answers.first();
        if (response.held) {
            held.append({socket, response});
        } else {
            send(socket, response);
        }
    }

    // The closed counter is connected only for closing responses, so Stalled connections are never
    // counted.
    void send(QTcpSocket* socket, const Response& response) {
        socket->write(response.bytes);
        if (response.close) {
            connect(socket, &QTcpSocket::disconnected, this, [this] { ++closed; });
            socket->disconnectFromHost();
        }
    }

    QTcpServer server;
    QHash<QByteArray, QList<Response>> routes;
    // Pairs of waiting socket and the response to send it on release().
    QList<std::pair<QPointer<QTcpSocket>, Response>> held;
};

// The child process of abandonedAtExit: starts a check, then ends its application while the
// check still runs. Prints what was shown, when the check is deleted, and a last line once
// the application is gone.
int RunExitScenario(int argc, char** argv, const QByteArray& scenario) {
    // Every message box becomes a "shown:" line on stdout answered No; the parent expects no such
    // line at all.
    SetMessageHandler([](MessageKind, const QString& text) {
        std::cout << "shown: " << qPrintable(text) << std::endl;
        return MessageAnswer::No;
    });
    {
        // The application lives in this block so that its destruction, and the check's with it,
        // happens before the last line is printed.
        QCoreApplication app(argc, argv);
        // A non-silent check; exit code 2 when Start refuses, which the parent's exit-code check
        // reports.
        TUpdaterThread* check = TUpdaterThread::Start(false);
        if (!check) {
            return 2;
        }
        QObject::connect(check, &QObject::destroyed,
                         [] { std::cout << "check deleted" << std::endl; });
        // The parent says when its server has the request (and, when answering, has answered).
        std::string line;
        // Blocks until the parent writes its line, so the scenario starts only when the server is
        // in the wanted state.
        std::getline(std::cin, line);
        if (scenario == "handover") {
            // Time for the worker to read the answer and wait for this thread, which never
            // runs its event loop again.
            QThread::msleep(500);
        } else {
            // Queued quit: the event loop runs once and returns at once, ending the application
            // while the request to the stalled server is still open.
            QTimer::singleShot(0, &app, &QCoreApplication::quit);
            app.exec();
        }
    }
    // Printed after the application's destructor, so it must follow "check deleted" if the check
    // ends with the application.
    std::cout << "application gone" << std::endl;
    return 0;
}

}  // namespace

// Lets Response be used as a QTest data column in the _data functions.
Q_DECLARE_METATYPE(Response)

class TestUpdate : public QObject {
    Q_OBJECT

private:
    // Optional members so init can build fresh objects for each test function and cleanup can
    // destroy them in a chosen order.
    std::optional<TestServer> server;
    std::optional<ScopedEnvironment> environment;
    std::optional<MessageRecorder> recorder;
    QStringList opened;
    // The opener that was active before init, restored in cleanup.
    UrlOpener previousOpener;

    // Waits for a started check to delete itself.
    [[nodiscard]] static bool Ends(TUpdaterThread* check) {
        // A null check means Start refused, which counts as a failure here.
        if (!check) {
            return false;
        }
        QSignalSpy destroyed(check, &QObject::destroyed);
        return destroyed.wait(30000);
    }

    // What the message boxes said, as "kind: text", sorted.
    QStringList shown() const {
        QStringList list;
        for (const MessageRecorder::Message& m : recorder->messages) {
            // Any kind other than Confirmation or Information is labelled Error.
            const char* kind = m.kind == MessageKind::Confirmation  ? "Confirmation"
                               : m.kind == MessageKind::Information ? "Information"
                                                                    : "Error";
            list << QString::fromLatin1(kind) + u": "_s + m.text;
        }
        // Sorting makes the comparison independent of which of two concurrent checks showed its
        // box first.
        list.sort();
        return list;
    }

private slots:
    void init() {
        // Settings is global state; resetting it here and in cleanup keeps autoupdate and other
        // changes from leaking between tests.
        Settings = TSettings{};
        server.emplace();
        QVERIFY(server->listening);
        // The server comes first because its port is needed for the site variable.
        environment.emplace();
        environment->set("TALLOWQUINCE_SITE", server->site());
        recorder.emplace();
        opened.clear();
        // Records URLs instead of opening them, so the tests can compare what a Yes would have
        // opened.
        previousOpener = SetUrlOpener([this](const QString& url) { opened << url; });
    }
    void cleanup() {
        SetUrlOpener(std::move(previousOpener));
        recorder.reset();
        environment.reset();
        // Torn down in reverse order of init, the opener restored first.
        server.reset();
        Settings = TSettings{};
    }

    void newerVersionIsOffered_data() {
        QTest::addColumn<bool>("silent");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QString>("expected");
        // An empty link means no URL may be opened.
        QTest::addColumn<QString>("link");
        // The separator put between the version and the notes whenever the notes are not empty.
        const QString notesBlock = u"\r\n\r\nWhats new:\r\n"_s;

        QTest::newRow("notes, answered Yes: the link opens")
            << false << Answer("2.0.0.0", kLink, "<whatsNew>Faster start\nNew skins</whatsNew>")
            << true << kOffer + u"2.0.0.0"_s + notesBlock + u"Faster start\nNew skins"_s
            << QString::fromLatin1(kLink);
        QTest::newRow("answered No: nothing opens")
            << false << Answer("2.0.0.0", kLink, "<whatsNew>Fixes</whatsNew>") << false
            << kOffer + u"2.0.0.0"_s + notesBlock + u"Fixes"_s << QString();
        QTest::newRow("silent start-up check offers too")
            << true << Answer("1.4.0.52") << true << kOffer + u"1.4.0.52"_s
            << QString::fromLatin1(kLink);
        QTest::newRow("no whatsNew: no notes block")
            << false << Answer("2.0.0.0") << true << kOffer + u"2.0.0.0"_s
            << QString::fromLatin1(kLink);
        QTest::newRow("empty whatsNew: no notes block")
            << false << Answer("2.0.0.0", kLink, "<whatsNew></whatsNew>") << true
            << kOffer + u"2.0.0.0"_s << QString::fromLatin1(kLink);
        QTest::newRow("whatsNew as CDATA")
            << false << Answer("2.0.0.0", kLink, "<whatsNew><![CDATA[<b> & more]]></whatsNew>")
            << true << kOffer + u"2.0.0.0"_s + notesBlock + u"<b> & more"_s
            << QString::fromLatin1(kLink);
        // The version appears in the offer exactly as the server sent it, commas included.
        QTest::newRow("\",\" separators, shown as sent")
            << false << Answer("1,4,0,52") << true << kOffer + u"1,4,0,52"_s
            << QString::fromLatin1(kLink);
        QTest::newRow("two-part version")
            << false << Answer("1.5") << true << kOffer + u"1.5"_s << QString::fromLatin1(kLink);
        // The XML parser turns "&amp;" into "&", so the opened URL holds a plain ampersand.
        QTest::newRow("https link")
            << false << Answer("2.0.0.0", "https://example.org/get?a=1&amp;b=2") << true
            << kOffer + u"2.0.0.0"_s << u"https://example.org/get?a=1&b=2"_s;
        // Any root name is accepted, only the first version, link and whatsNew elements count, and
        // unknown elements and attributes are ignored.
        QTest::newRow("other root name, first of each child, other content ignored")
            << false
            << "<answer lang=\"x\"><extra>1</extra><version value=\"2.0.0.0\" beta=\"1\"/>"
               "<version value=\"9.0.0.0\"/><link value=\"http://a.example/\"/>"
               "<link value=\"http://b.example/\"/><whatsNew>One</whatsNew>"
               "<whatsNew>Two</whatsNew></answer>"_ba
            << true << kOffer + u"2.0.0.0"_s + notesBlock + u"One"_s << u"http://a.example/"_s;
        // The limit itself is accepted; the same answer one byte longer fails in
        // failedCheckShowsNothing.
        QTest::newRow("answer of exactly 1 MiB")
            << false << Padded(Answer("2.0.0.0"), kMiB) << true << kOffer + u"2.0.0.0"_s
            << QString::fromLatin1(kLink);
    }
    void newerVersionIsOffered() {
        QFETCH(bool, silent);
        QFETCH(QByteArray, body);
        QFETCH(bool, yes);
        QFETCH(QString, expected);
        QFETCH(QString, link);
        server->route(kTarget, Http(200, body));
        // The recorder answers the confirmation with the row's choice.
        recorder->answer({yes ? MessageAnswer::Yes : MessageAnswer::No});

        QVERIFY(Ends(TUpdaterThread::Start(silent)));

        QCOMPARE(server->requests.size(), 1);
        QCOMPARE(server->requests[0].line, "GET " + kTarget + " HTTP/1.1");
        // The User-Agent carries the running build's version.
        QCOMPARE(server->requests[0].userAgent, "Tallowquince 1.4.0.51"_ba);
        QCOMPARE(shown(), QStringList{u"Confirmation: "_s + expected});
        QCOMPARE(opened, link.isEmpty() ? QStringList() : QStringList{link});
    }

    void noNewerVersion_data() {
        QTest::addColumn<QByteArray>("version");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<QStringList>("expected");
        const QStringList none;
        const QStringList report{u"Information: "_s + kNoUpdate};
        // A silent check shows nothing unless it has something to offer.
        QTest::newRow("equal, start-up check: nothing") << "1.4.0.51"_ba << true << none;
        QTest::newRow("equal, from the options dialog: string 801")
            << "1.4.0.51"_ba << false << report;
        QTest::newRow("lower, start-up check: nothing") << "1.4.0.50"_ba << true << none;
        QTest::newRow("lower, from the options dialog: string 801")
            << "1.3.99.999"_ba << false << report;
        QTest::newRow("equal with \",\" separators: string 801")
            << "1,4,0,51"_ba << false << report;
    }
    void noNewerVersion() {
        QFETCH(QByteArray, version);
        QFETCH(bool, silent);
        QFETCH(QStringList, expected);
        server->route(kTarget, Http(200, Answer(version)));

        QVERIFY(Ends(TUpdaterThread::Start(silent)));

        QCOMPARE(server->requests.size(), 1);
        QCOMPARE(shown(), expected);
        QVERIFY(opened.isEmpty());
    }

    // Each answer has one fault, and the check then ends without a word: no offer, and not
    // even string 801 for a check from the options dialog.
    void failedCheckShowsNothing_data() {
        QTest::addColumn<Response>("response");
        const QByteArray good = Answer("2.0.0.0");
        // One byte past the size limit.
        const QByteArray over = Padded(good, kMiB + 1);
        QTest::newRow("404") << Http(404, good);
        QTest::newRow("500") << Http(500, good);
        QTest::newRow("302 without a location") << Http(302, good);
        QTest::newRow("300 with an answer") << Http(300, good);
        QTest::newRow("malformed XML") << Http(200, "<tallowquince><version value=\"2.0.0.0\">");
        QTest::newRow("empty body") << Http(200, {});
        QTest::newRow("no version element")
            << Http(200, "<a><link value=\"http://a.example/\"/></a>");
        QTest::newRow("no link element") << Http(200, "<a><version value=\"2.0.0.0\"/></a>");
        QTest::newRow("version without value")
            << Http(200, "<a><version v=\"2.0.0.0\"/><link value=\"http://a.example/\"/></a>");
        QTest::newRow("link without value")
            << Http(200, "<a><version value=\"2.0.0.0\"/><link>http://a.example/</link></a>");
        QTest::newRow("whatsNew holding an element")
            << Http(200, Answer("2.0.0.0", kLink, "<whatsNew>New <b>skins</b></whatsNew>"));
        QTest::newRow("letter in a version part") << Http(200, Answer("2.0a.0.0"));
        QTest::newRow("javascript: link") << Http(200, Answer("2.0.0.0", "javascript:alert(1)"));
        QTest::newRow("file: link") << Http(200, Answer("2.0.0.0", "file:///bin/sh"));
        QTest::newRow("link without a scheme") << Http(200, Answer("2.0.0.0", "example.org/get"));
        QTest::newRow("file: link with an equal version, from the options dialog")
            << Http(200, Answer("1.4.0.51", "file:///bin/sh"));
        QTest::newRow("body over 1 MiB with its length") << Http(200, over);
        // No Content-Length and no Connection header, so only the size limit can stop the read.
        const QByteArray unsaid = "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\n\r\n" + over;
        QTest::newRow("body over 1 MiB, length unsaid") << Response{unsaid};
        // The connection stays open after the oversized body, so neither end of stream nor the
        // one-hour time-out ends this case.
        QTest::newRow("body over 1 MiB, length unsaid, connection kept open") << Stalled(unsaid);
    }
    void failedCheckShowsNothing() {
        QFETCH(Response, response);
        server->route(kTarget, response);
        // Yes is queued so that any wrongly shown offer would also open the link and fail the
        // opened check.
        recorder->answer({MessageAnswer::Yes});

        // A time-out far beyond the wait: each case must end the check by itself.
        QVERIFY(Ends(TUpdaterThread::Start(false, {.timeout = 1h})));

        // Qt may send an aborted request once more on a new connection.
        QVERIFY(!server->requests.isEmpty());
        QCOMPARE(shown(), QStringList());
        QVERIFY(opened.isEmpty());
    }

    void redirectIsFollowed_data() {
        QTest::addColumn<QByteArray>("location");
        QTest::newRow("relative") << "/moved/answer.xml"_ba;
        // SITE stands for the server's address, known only at run time.
        QTest::newRow("absolute") << "SITE/moved/answer.xml"_ba;
    }
    void redirectIsFollowed() {
        QFETCH(QByteArray, location);
        location.replace("SITE", server->site().toLatin1());
        // A redirect with an empty body; the Location header carries the new target.
        server->route(kTarget, Http(302, {}, "Location: " + location + "\r\n"));
        server->route("/moved/answer.xml", Http(200, Answer("2.0.0.0")));
        recorder->answer({MessageAnswer::Yes});

        QVERIFY(Ends(TUpdaterThread::Start(false)));

        // The original request and the redirected one, which keeps the User-Agent.
        QCOMPARE(server->requests.size(), 2);
        QCOMPARE(server->requests[1].line, "GET /moved/answer.xml HTTP/1.1"_ba);
        QCOMPARE(server->requests[1].userAgent, "Tallowquince 1.4.0.51"_ba);
        QCOMPARE(shown(), QStringList{u"Confirmation: "_s + kOffer + u"2.0.0.0"_s});
        QCOMPARE(opened, QStringList{QString::fromLatin1(kLink)});
    }

    void stalledServerEndsAfterTimeout_data() {
        QTest::addColumn<Response>("response");
        QTest::newRow("no answer at all") << Stalled();
        QTest::newRow("headers, then silence")
            << Stalled("HTTP/1.1 200 OK\r\nContent-Length: 500\r\n\r\n<?xml version=\"1.0\"?>");
    }
    void stalledServerEndsAfterTimeout() {
        QFETCH(Response, response);
        server->route(kTarget, response);
        QElapsedTimer clock;
        clock.start();

        QVERIFY(Ends(TUpdaterThread::Start(false, {.timeout = 400ms})));

        // It waited for the server, and then gave up.
        QVERIFY(clock.elapsed() >= 350);
        QCOMPARE(server->requests.size(), 1);
        QCOMPARE(shown(), QStringList());
    }

    void autoupdateSwitchedOffDuringRequestShowsNothing() {
        // Held, so autoupdate can be switched off while the request is outstanding.
        server->route(kTarget, Held(Http(200, Answer("2.0.0.0"))));
        TUpdaterThread* check = TUpdaterThread::Start(false);
        // Waits until the request has arrived, so the switch happens during the request and not
        // before it.
        QTRY_COMPARE_WITH_TIMEOUT(server->requests.size(), 1, 20000);
        Settings.autoupdate = false;
        // The answer offers a newer version; with autoupdate off the check must still show
        // nothing.
        server->release();

        QVERIFY(Ends(check));

        QCOMPARE(shown(), QStringList());
        QVERIFY(opened.isEmpty());
    }

    void twoChecksAtOnce_data() {
        QTest::addColumn<bool>("firstSilent");
        QTest::addColumn<QByteArray>("firstAnswer");
        QTest::addColumn<bool>("secondSilent");
        QTest::addColumn<QByteArray>("secondAnswer");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("each shows its own result")
            << false << Answer("2.0.0.0") << false << Answer("1.4.0.51")
            << QStringList{u"Confirmation: "_s + kOffer + u"2.0.0.0"_s,
                           u"Information: "_s + kNoUpdate};
        QTest::newRow("start-up check stays silent, the options dialog's reports")
            << true << Answer("1.4.0.51") << false << Answer("1.4.0.51")
            << QStringList{u"Information: "_s + kNoUpdate};
    }
    void twoChecksAtOnce() {
        QFETCH(bool, firstSilent);
        QFETCH(QByteArray, firstAnswer);
        QFETCH(bool, secondSilent);
        QFETCH(QByteArray, secondAnswer);
        QFETCH(QStringList, expected);
        // Neither request is answered before both have arrived.
        server->route(kTarget, Held(Http(200, firstAnswer)));
        // The two answers go to the requests in order of arrival; each row gives the same sorted
        // result whichever check's request arrives first.
        server->route(kTarget, Held(Http(200, secondAnswer)));
        TUpdaterThread* first = TUpdaterThread::Start(firstSilent);
        TUpdaterThread* second = TUpdaterThread::Start(secondSilent);
        QVERIFY(first && second);
        // The spies are attached before release so neither deletion can be missed.
        QSignalSpy firstEnded(first, &QObject::destroyed);
        QSignalSpy secondEnded(second, &QObject::destroyed);
        QTRY_COMPARE_WITH_TIMEOUT(server->requests.size(), 2, 20000);
        server->release();

        // Both checks must end, so a single Ends wait on one of them is not enough.
        QTRY_VERIFY_WITH_TIMEOUT(firstEnded.size() == 1 && secondEnded.size() == 1, 30000);

        QCOMPARE(shown(), expected);
    }

    void startIsRefusedOffTheUserInterfaceThread() {
        TUpdaterThread* check = nullptr;
        // Start called from a thread other than the one running the application must return null.
        std::thread other([&check] { check = TUpdaterThread::Start(false); });
        other.join();
        QCOMPARE(check, nullptr);
    }

    // The application ends in a child process while its check still runs.
    void abandonedAtExit_data() {
        QTest::addColumn<QByteArray>("scenario");
        QTest::newRow("while the request runs") << "request"_ba;
        QTest::newRow("while waiting for the user-interface thread") << "handover"_ba;
    }
    void abandonedAtExit() {
        QFETCH(QByteArray, scenario);
        // Only the handover scenario answers; the request scenario leaves the check waiting on a
        // stalled server.
        const bool answered = scenario == "handover";
        server->route(kTarget, answered ? Http(200, Answer("2.0.0.0")) : Stalled());
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"TQ_UPDATE_EXIT_SCENARIO"_s, QString::fromLatin1(scenario));
        env.insert(u"TALLOWQUINCE_SITE"_s, server->site());
        child.setProcessEnvironment(env);
        // Runs this same test binary; the scenario variable sends its main into RunExitScenario.
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForStarted());
        if (answered) {
            // closed reaches 1 only after the whole answer is written and the connection closed,
            // so the worker has the answer when the child goes on.
            QTRY_COMPARE_WITH_TIMEOUT(server->closed, 1, 20000);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(server->requests.size(), 1, 20000);
        }
        // Releases the child's getline.
        child.write("go\n");

        // The check's own time-out is 30 seconds: the exit must not wait for it.
        QVERIFY(child.waitForFinished(20000));
        // The child's stderr is used as the failure message.
        const QByteArray errors = child.readAllStandardError();
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                 errors.constData());
        // Nothing shown, and the check cleaned up with the application, not left running.
        // Windows writes the child's line ends as CR LF.
        QCOMPARE(child.readAllStandardOutput().replace("\r\n", "\n"),
                 "check deleted\napplication gone\n"_ba);
    }
};

// Checked before any QCoreApplication exists, because RunExitScenario creates its own.
int main(int argc, char** argv) {
    const QByteArray scenario = qgetenv("TQ_UPDATE_EXIT_SCENARIO");
    if (!scenario.isEmpty()) {
        return RunExitScenario(argc, argv, scenario);
    }
    QCoreApplication app(argc, argv);
    TestUpdate test;
    // Records the source directory so test data can be found relative to it.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_update.moc"
