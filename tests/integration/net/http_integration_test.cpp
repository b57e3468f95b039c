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

using HttpNginx = HttpIntegrationTest;
using HttpProxy = HttpIntegrationTest;
using HttpScripted = HttpIntegrationTest;

TEST_F(HttpNginx, GetsADocumentWhole) {
    REQUIRE_SERVER(startNginx, "/usr/sbin/nginx");
    ASSERT_TRUE(fetch(at(servers.nginxPort, "/index.html")));
    EXPECT_EQ(doneErrors, std::vector<int>{0});
    EXPECT_EQ(cli->StatusCode(), 200);
    EXPECT_EQ(body, servers.document);
    EXPECT_EQ(cli->RcvdCount(), 5000);
    EXPECT_EQ(cli->ContentLength(), 5000);
    EXPECT_EQ(cli->ContentType(), "text/html");
    EXPECT_EQ(cli->AcceptRanges(), "bytes");
    EXPECT_EQ(cli->DocName(), "index.html");
    EXPECT_EQ(docEnds, 1);
}

TEST_F(HttpNginx, MissingDocumentEndsWithItsStatus) {
    REQUIRE_SERVER(startNginx, "/usr/sbin/nginx");
    ASSERT_TRUE(fetch(at(servers.nginxPort, "/missing/")));
    EXPECT_EQ(doneErrors, std::vector<int>{0});
    EXPECT_EQ(cli->StatusCode(), 404);
    EXPECT_EQ(cli->ReasonPhrase(), "Not Found");
    EXPECT_EQ(docEnds, 0);
    EXPECT_EQ(cli->DocName(), "missing");
}

TEST_F(HttpNginx, ResumesWithARange) {
    REQUIRE_SERVER(startNginx, "/usr/sbin/nginx");
    cli->setContentRangeBegin("1000");
    ASSERT_TRUE(fetch(at(servers.nginxPort, "/index.html")));
    EXPECT_EQ(cli->StatusCode(), 206);
    EXPECT_EQ(body, servers.document.substr(1000));
    EXPECT_EQ(cli->ContentRangeBegin(), "1000");
    EXPECT_EQ(cli->ContentRangeEnd(), "4999");
    EXPECT_EQ(cli->ContentLength(), 4000);
    EXPECT_EQ(docEnds, 1);
}

TEST_F(HttpNginx, RefusedConnection) {
    ASSERT_TRUE(fetch(at(freePort(), "/")));
    EXPECT_EQ(doneErrors, std::vector<int>{WSAECONNREFUSED});
    EXPECT_EQ(cli->StatusCode(), WSAECONNREFUSED);
    EXPECT_EQ(cli->ReasonPhrase(), "Connection refused (Error #10061)");
}

TEST_F(HttpProxy, BasicAuthenticationIsAccepted) {
    REQUIRE_SERVER(startNginx, "/usr/sbin/nginx");
    REQUIRE_SERVER(startProxy, "/usr/bin/tinyproxy");
    cli->setProxy("127.0.0.1");
    cli->setProxyPort(std::to_string(servers.proxyPort));
    cli->setProxyUsername(HttpServers::ProxyUser);
    cli->setProxyPassword(HttpServers::ProxyPassword);
    ASSERT_TRUE(fetch(at(servers.nginxPort, "/index.html")));
    EXPECT_EQ(cli->StatusCode(), 200);
    EXPECT_EQ(body, servers.document);
}

TEST_F(HttpProxy, WithoutCredentialsTheProxyRefuses) {
    REQUIRE_SERVER(startNginx, "/usr/sbin/nginx");
    REQUIRE_SERVER(startProxy, "/usr/bin/tinyproxy");
    cli->setProxy("127.0.0.1:" + std::to_string(servers.proxyPort));
    ASSERT_TRUE(fetch(at(servers.nginxPort, "/index.html")));
    EXPECT_EQ(cli->StatusCode(), 407);
}

TEST_F(HttpScripted, TheExactRequestDirectAndThroughAProxy) {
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

TEST_F(HttpScripted, RedirectsAcrossHostsAndRelative) {
    REQUIRE_SERVER(startScripted, "/usr/bin/python3");
    ASSERT_TRUE(fetch(at(servers.scriptedPort, "/cross")));
    const std::string target =
        "http://localhost:" + std::to_string(servers.scriptedPort) + "/target.html";
    EXPECT_EQ(locations, std::vector<std::string>{target});
    EXPECT_EQ(cli->Location(), target);
    EXPECT_EQ(cli->StatusCode(), 200);
    EXPECT_TRUE(body.starts_with("<html><body>0123456789"));
    EXPECT_EQ(headerEnds, 2);
    EXPECT_EQ(doneErrors, std::vector<int>{0});

    locations.clear();
    doneErrors.clear();
    ASSERT_TRUE(fetch(at(servers.scriptedPort, "/relative")));
    EXPECT_EQ(locations, std::vector<std::string>{at(servers.scriptedPort, "/target.html")});
    EXPECT_EQ(cli->StatusCode(), 200);
}

TEST_F(HttpScripted, RedirectToAnotherSchemeIsNotFollowed) {
    REQUIRE_SERVER(startScripted, "/usr/bin/python3");
    ASSERT_TRUE(fetch(at(servers.scriptedPort, "/https")));
    EXPECT_TRUE(locations.empty());
    EXPECT_EQ(cli->StatusCode(), 302);
    EXPECT_EQ(cli->RcvdCount(), 0);
    EXPECT_EQ(docEnds, 0);
    EXPECT_EQ(doneErrors, std::vector<int>{0});
}

TEST_F(HttpScripted, RedirectToItselfEndsOnItsOwn) {
    REQUIRE_SERVER(startScripted, "/usr/bin/python3");
    ASSERT_TRUE(fetch(at(servers.scriptedPort, "/loop")));
    EXPECT_EQ(locations.size(), static_cast<std::size_t>(THttpCli::MaxRedirects));
    EXPECT_EQ(doneErrors, std::vector<int>{0});
    EXPECT_EQ(cli->StatusCode(), kHttpTooManyRedirects);
}

TEST_F(HttpScripted, ResponseWithoutHeader) {
    REQUIRE_SERVER(startScripted, "/usr/bin/python3");
    ASSERT_TRUE(fetch(at(servers.scriptedPort, "/noheader")));
    EXPECT_EQ(body, "<HTML>\r\n<body>no header</body>\r\n</HTML>\r\n");
    EXPECT_EQ(cli->StatusCode(), 0);
    EXPECT_EQ(cli->ContentType(), "text/html");
    EXPECT_EQ(docEnds, 1);
}

TEST_F(HttpScripted, HeaderLineLongerThanTheBuffer) {
    REQUIRE_SERVER(startScripted, "/usr/bin/python3");
    ASSERT_TRUE(fetch(at(servers.scriptedPort, "/longheader")));
    EXPECT_EQ(cli->StatusCode(), 800);
    EXPECT_EQ(doneErrors, std::vector<int>{0});
    EXPECT_EQ(headerEnds, 0);
}

TEST_F(HttpScripted, ConnectionDroppedMidBody) {
    REQUIRE_SERVER(startScripted, "/usr/bin/python3");
    ASSERT_TRUE(fetch(at(servers.scriptedPort, "/drop")));
    EXPECT_EQ(cli->StatusCode(), 200);
    EXPECT_EQ(cli->ContentLength(), 100000);
    EXPECT_EQ(cli->RcvdCount(), 1000);  // short of the length: the owner sees it is incomplete
    EXPECT_EQ(docEnds, 1);
    EXPECT_EQ(doneErrors, std::vector<int>{0});
}

TEST_F(HttpScripted, WholeDocumentForARangeRequest) {
    REQUIRE_SERVER(startScripted, "/usr/bin/python3");
    cli->setContentRangeBegin("100");
    ASSERT_TRUE(fetch(at(servers.scriptedPort, "/range-ignored")));
    EXPECT_EQ(cli->StatusCode(), 200);
    EXPECT_EQ(cli->ContentRangeBegin(), "");  // no range came back: the body starts at 0
    EXPECT_TRUE(body.starts_with("<html>"));
}

TEST_F(HttpScripted, LengthsAndOffsetsBeyond2GiB) {
    REQUIRE_SERVER(startScripted, "/usr/bin/python3");
    cli->setContentRangeBegin("2500000000");
    keepBody = false;
    ASSERT_TRUE(fetch(at(servers.scriptedPort, "/huge")));
    EXPECT_EQ(cli->StatusCode(), 206);
    EXPECT_EQ(cli->ContentLength(), 3000000000);
    EXPECT_EQ(cli->ContentRangeBegin(), "2500000000");
    EXPECT_EQ(cli->ContentRangeEnd(), "5499999999");
    EXPECT_EQ(cli->RcvdCount(), 65536);
    bool asked = false;
    for (const std::string& line : cli->RcvdHeader()) {
        asked = asked || line == "X-Asked: Range: bytes=2500000000-";
    }
    EXPECT_TRUE(asked);
}

TEST_F(HttpScripted, HeadersThenSilenceEndsByAbort) {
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
}

TEST_F(HttpScripted, EndlessBodyStreamsUntilAborted) {
    REQUIRE_SERVER(startScripted, "/usr/bin/python3");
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
