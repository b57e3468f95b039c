#include <gtest/gtest.h>

#include "net/http_request_header.h"

namespace quillharbor {
namespace {

TEST(HttpRequestHeaderTest, EveryLineInItsPlace) {
    HttpRequestHeader h;
    h.requestPath = "http://h.org:8080/a?b";
    h.host = "h.org";
    h.viaProxy = true;
    h.Sender = "me@home";
    h.Accept = "*/*";
    h.Reference = "http://h.org/#top";
    h.Agent = "Mozilla/3.0(compatible)";
    h.NoCache = true;
    h.Username = "Aladdin";
    h.Password = "open sesame";
    h.ProxyUsername = "p";
    h.ProxyPassword = "q";
    h.ContentRangeBegin = "3000000000";
    h.ContentRangeEnd = "4999999999";
    EXPECT_EQ(composeHttpRequest(h, nullptr),
              "GET http://h.org:8080/a?b HTTP/1.0\r\n"
              "From: me@home\r\n"
              "Accept: */*\r\n"
              "Referer: http://h.org/\r\n"
              "User-Agent: Mozilla/3.0(compatible)\r\n"
              "Host: h.org\r\n"
              "Pragma: no-cache\r\n"
              "Authorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==\r\n"
              "Proxy-Authorization: Basic cDpx\r\n"
              "Range: bytes=3000000000-4999999999\r\n"
              "\r\n");
}

TEST(HttpRequestHeaderTest, HostileValuesCannotAddLines) {
    HttpRequestHeader h;
    h.requestPath = "/a\r\nX-Injected: 1";
    h.host = "h\n";
    h.Reference = "http://r/\r\n\r\nGET /evil";
    EXPECT_EQ(composeHttpRequest(h, nullptr),
              "GET /aX-Injected: 1 HTTP/1.0\r\nReferer: http://r/GET /evil\r\nHost: h\r\n\r\n");
}

TEST(HttpRequestHeaderTest, TheHookSeesAndMayChangeEveryLine) {
    HttpRequestHeader h;
    h.requestPath = "/";
    h.host = "h";
    h.Agent = "A";
    std::vector<std::string> seen;
    const std::string request = composeHttpRequest(h, [&](std::string& line) {
        seen.push_back(line);
        if (line.starts_with("User-Agent")) {
            line.clear();
        }
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"GET / HTTP/1.0", "User-Agent: A", "Host: h", ""}));
    EXPECT_EQ(request, "GET / HTTP/1.0\r\n\r\nHost: h\r\n\r\n");
}

}  // namespace
}  // namespace quillharbor
