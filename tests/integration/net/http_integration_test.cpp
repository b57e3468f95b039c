// THttpCli against real servers on loopback: nginx for static documents and ranges, tinyproxy as
// proxy, and a scripted server for misbehaviour nginx will not produce.

#include <gtest/gtest.h>

#include "net/http_servers.h"
#include "net/socket_error.h"

namespace quillharbor::test {
namespace {

#define REQUIRE_SERVER(start, program)                                              \
    if (!haveProgram(program)) {                                                    \
        GTEST_SKIP() << program << " is not installed (scripts/setup installs it)"; \
    }                                                                               \
    ASSERT_TRUE(servers.start()) << "the server did not start; see " << servers.work.path()

class HttpIntegration : public HttpIntegrationTest {
protected:
    // One fetch per row on a fresh record; -1 (or empty) leaves a figure unchecked.
    struct Row {
        std::string path;
        std::string rangeBegin;
        int status;
        std::string bodyStart;
        std::int64_t rcvd = -1;
        int docEnds = -1;
        int redirects = 0;
    };
    void fetchRows(std::uint16_t port, std::initializer_list<Row> rows) {
        for (const Row& row : rows) {
            SCOPED_TRACE(row.path);
            body.clear();
            doneErrors.clear();
            locations.clear();
            docEnds = headerEnds = 0;
            cli->setContentRangeBegin(row.rangeBegin);
            ASSERT_TRUE(fetch(at(port, row.path)));
            EXPECT_EQ(doneErrors, std::vector<int>{0});
            EXPECT_EQ(cli->StatusCode(), row.status);
            EXPECT_TRUE(body.starts_with(row.bodyStart)) << body.substr(0, 80);
            if (row.rcvd >= 0) {
                EXPECT_EQ(cli->RcvdCount(), row.rcvd);
            }
            if (row.docEnds >= 0) {
                EXPECT_EQ(docEnds, row.docEnds);
            }
            EXPECT_EQ(locations.size(), static_cast<std::size_t>(row.redirects));
        }
    }
};

TEST_F(HttpIntegration, NginxDocumentsRangesAndFailures) {
    REQUIRE_SERVER(startNginx, "/usr/sbin/nginx");
    fetchRows(servers.nginxPort,
              {{"/index.html", "", 200, servers.document, 5000, 1},
               {"/missing/", "", 404, "", -1, 0},
               {"/index.html", "1000", 206, servers.document.substr(1000), 4000, 1}});
    EXPECT_EQ(body, servers.document.substr(1000));
    EXPECT_EQ(cli->ContentRangeBegin(), "1000");
    EXPECT_EQ(cli->ContentRangeEnd(), "4999");
    EXPECT_EQ(cli->ContentLength(), 4000);
    EXPECT_EQ(cli->ContentType(), "text/html");

    doneErrors.clear();
    ASSERT_TRUE(fetch(at(freePort(), "/")));
    EXPECT_EQ(doneErrors, std::vector<int>{WSAECONNREFUSED});
    EXPECT_EQ(cli->ReasonPhrase(), "Connection refused (Error #10061)");
}

TEST_F(HttpIntegration, TinyproxyWantsItsLogin) {
    REQUIRE_SERVER(startNginx, "/usr/sbin/nginx");
    REQUIRE_SERVER(startProxy, "/usr/bin/tinyproxy");
    cli->setProxy("127.0.0.1:" + std::to_string(servers.proxyPort));
    ASSERT_TRUE(fetch(at(servers.nginxPort, "/index.html")));
    EXPECT_EQ(cli->StatusCode(), 407);

    doneErrors.clear();
    body.clear();
    cli->setProxyUsername(HttpServers::ProxyUser);
    cli->setProxyPassword(HttpServers::ProxyPassword);
    ASSERT_TRUE(fetch(at(servers.nginxPort, "/index.html")));
    EXPECT_EQ(cli->StatusCode(), 200);
    EXPECT_EQ(body, servers.document);
}

TEST_F(HttpIntegration, TheExactRequestDirectAndThroughAProxy) {
    REQUIRE_SERVER(startScripted, "/usr/bin/python3");
    cli->setReference("http://referrer.example/page.html");
    cli->setAgent("Mozilla/3.0(compatible)");
    cli->setUsername("Aladdin");
    cli->setPassword("open sesame");
    ASSERT_TRUE(fetch(at(servers.scriptedPort, "/echo#intro")));
    EXPECT_EQ(body,
              "GET /echo HTTP/1.0\r\n"
              "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*\r\n"
              "Referer: http://referrer.example/page.html\r\n"
              "User-Agent: Mozilla/3.0(compatible)\r\n"
              "Host: 127.0.0.1:" +
                  std::to_string(servers.scriptedPort) +
                  "\r\n"
                  "Authorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==\r\n"
                  "\r\n");

    // The scripted server stands in for a proxy, to show the request line it gets.
    body.clear();
    doneErrors.clear();
    cli->setUsername("");
    cli->setProxy("127.0.0.1:" + std::to_string(servers.scriptedPort));
    cli->setProxyUsername("p");
    cli->setProxyPassword("q");
    ASSERT_TRUE(fetch("http://127.0.0.1:1/echo#intro"));
    EXPECT_TRUE(body.starts_with("GET http://127.0.0.1:1/echo HTTP/1.0\r\n")) << body;
    EXPECT_NE(body.find("\r\nHost: 127.0.0.1:1\r\n"), std::string::npos);
    EXPECT_NE(body.find("\r\nProxy-Authorization: Basic cDpx\r\n"), std::string::npos);
    EXPECT_EQ(body.find("Connection"), std::string::npos);
}

TEST_F(HttpIntegration, ScriptedAnswersNginxWillNotGive) {
    REQUIRE_SERVER(startScripted, "/usr/bin/python3");
    const std::uint16_t port = servers.scriptedPort;
    fetchRows(port,
              {
                  {"/relative", "", 200, "<html><body>0123456789", -1, 1, 1},
                  {"/https", "", 302, "", 0, 0},
                  {"/loop", "", kHttpTooManyRedirects, "", -1, -1, THttpCli::MaxRedirects},
                  {"/noheader", "", 0, "<HTML>\r\n<body>no header</body>\r\n</HTML>\r\n", -1, 1},
                  {"/longheader", "", 800, "", -1, 0},
                  // Short of its length: the owner sees it is incomplete.
                  {"/drop", "", 200, "", 1000, 1},
                  {"/range-ignored", "100", 200, "<html>"},
                  {"/cross", "", 200, "<html><body>0123456789", -1, 1, 1},
              });
    EXPECT_EQ(cli->Location(), "http://localhost:" + std::to_string(port) + "/target.html");
    EXPECT_EQ(headerEnds, 2);
    EXPECT_EQ(cli->ContentRangeBegin(), "") << "no range came back: the body starts at 0";

    keepBody = false;
    fetchRows(port, {{"/huge", "2500000000", 206, "", 65536}});
    EXPECT_EQ(cli->ContentLength(), 3000000000);
    EXPECT_EQ(cli->ContentRangeBegin(), "2500000000");
    EXPECT_EQ(cli->ContentRangeEnd(), "5499999999");
    const auto& header = cli->RcvdHeader();
    EXPECT_NE(std::find(header.begin(), header.end(), "X-Asked: Range: bytes=2500000000-"),
              header.end());
}

TEST_F(HttpIntegration, SilentOrEndlessAnswersEndByAbort) {
    REQUIRE_SERVER(startScripted, "/usr/bin/python3");
    cli->setURL(at(servers.scriptedPort, "/silence"));
    cli->GetASync();
    ASSERT_TRUE(runUntil([this] { return headerEnds == 1; }));
    runUntil([] { return false; }, 4);  // the server says nothing more
    EXPECT_EQ(cli->State(), THttpState::httpWaitingBody);
    cli->Abort();
    ASSERT_TRUE(runUntil([this] { return !doneErrors.empty(); }));
    EXPECT_EQ(doneErrors, std::vector<int>{3});
    EXPECT_EQ(cli->StatusCode(), 801);
    EXPECT_EQ(docEnds, 0);

    doneErrors.clear();
    keepBody = false;
    constexpr std::int64_t Enough = 8 * 1024 * 1024;
    onData = [this] {
        if (cli->RcvdCount() >= Enough && cli->State() == THttpState::httpWaitingBody) {
            cli->Abort();
        }
    };
    ASSERT_TRUE(fetch(at(servers.scriptedPort, "/endless")));
    EXPECT_GE(cli->RcvdCount(), Enough);
    EXPECT_EQ(doneErrors, std::vector<int>{3});
    EXPECT_EQ(docEnds, 1);
}

}  // namespace
}  // namespace quillharbor::test
