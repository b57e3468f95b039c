#include <gtest/gtest.h>

#include <string>

#include "net/http_base64.h"
#include "net/http_doc_name.h"
#include "net/http_redirect.h"
#include "net/http_referer.h"
#include "net/http_target.h"
#include "net/http_tunnel.h"
#include "net/http_url_parts.h"

namespace quillharbor {
namespace {

// protocol|user|password|host|port|path
std::string split(std::string_view text) {
    const HttpUrlParts p = splitHttpUrl(text);
    return p.protocol + "|" + p.user + "|" + p.password + "|" + p.host + "|" + p.port + "|" +
           p.path;
}

TEST(HttpUrlTest, SplitsUrlsProxiesAndOddForms) {
    EXPECT_EQ(split(""), "|||||");
    EXPECT_EQ(split("http://u:pw@h.org:81/a/b?x=1"), "http|u|pw|h.org|81|/a/b?x=1");
    EXPECT_EQ(split("http://h.org"), "http|||h.org||");
    EXPECT_EQ(split("host"), "|||host||");
    EXPECT_EQ(split("proxy.lan:3128"), "|||proxy.lan|3128|");
    EXPECT_EQ(split("u@h:1"), "|u||h|1|");
    EXPECT_EQ(split("a:b@c:d@e"), "|a|b@c:d|e||");  // last "@" and last ":" decide
    EXPECT_EQ(split("/x/y"), "http|||||/x/y");
    EXPECT_EQ(split("//h/x"), "http|||||/h/x");
    EXPECT_EQ(split("HTTP:ab/c"), "http|||||ab/c");
    EXPECT_EQ(split("http:"), "http|||||");
    EXPECT_EQ(split("mailto:a@b.org"), "mailto|a||b.org||");
    EXPECT_EQ(split("http://h:81?q=/x"), "http|||h|81|/?q=/x");
    EXPECT_EQ(split("http://u@[::1]:81/x"), "http|u||[::1]|81|/x");
    EXPECT_EQ(split("http://[::1]/x"), "http|||[::1]||/x");
}

TEST(HttpUrlTest, DocNames) {
    EXPECT_EQ(docNameFromPath(""), "document.htm");
    EXPECT_EQ(docNameFromPath("/"), "document.htm");
    EXPECT_EQ(docNameFromPath("/?x"), "document.htm");
    EXPECT_EQ(docNameFromPath("/dir/"), "dir");
    EXPECT_EQ(docNameFromPath("/cgi/q.cgi?x=1"), "q.cgi");
    EXPECT_EQ(docNameFromPath("/a?x=/b"), "a");
    EXPECT_EQ(docNameFromPath("/" + std::string(300, 'n')), std::string(255, 'n'));
    EXPECT_EQ(htmlDocName("setup.EXE", "text/html"), "setup.htm");
    EXPECT_EQ(htmlDocName("setup.exe", "application/octet-stream"), "setup.exe");
    EXPECT_EQ(htmlDocName("a.exe.zip", "text/html"), "a.exe.zip");
}

TEST(HttpUrlTest, RefererLosesOnlyTheUserInformation) {
    const struct {
        const char* url;
        const char* referer;
    } cases[] = {
        {"http://user:pass@h.org/a/b.html", "http://h.org/a/b.html"},
        {"http://u@h.org:81/x@y", "http://h.org:81/x@y"},
        {"http://a@b:c@h.org", "http://h.org"},
        {"http://u:p@h.org?q=a@b", "http://h.org?q=a@b"},
        {"http://h.org/mail@x.html", "http://h.org/mail@x.html"},
        {"http://h.org/#a@b", "http://h.org/#a@b"},
        {"page@x.html", "page@x.html"},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(refererWithoutUserInfo(each.url), each.referer) << each.url;
    }
}

TEST(HttpUrlTest, Base64) {
    EXPECT_EQ(base64Encode(""), "");
    EXPECT_EQ(base64Encode("f"), "Zg==");
    EXPECT_EQ(base64Encode("fo"), "Zm8=");
    EXPECT_EQ(base64Encode("foobar"), "Zm9vYmFy");
    EXPECT_EQ(base64Encode("Aladdin:open sesame"), "QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
    EXPECT_EQ(base64Encode("\xff\xfe"), "//4=");
}

TEST(HttpUrlTest, TargetsDirectAndThroughAProxy) {
    HttpTarget t = makeHttpTarget("http://h.org:8080/a", "", "80");
    EXPECT_EQ(t.connectHost, "h.org");
    EXPECT_EQ(t.connectPort, "8080");
    EXPECT_EQ(t.targetHost, "h.org");
    EXPECT_EQ(t.requestPath, "/a");

    t = makeHttpTarget("http://u:p@h.org", "", "80");
    EXPECT_EQ(t.connectPort, "80");
    EXPECT_EQ(t.requestPath, "/");
    EXPECT_EQ(t.url, "http://h.org/");
    EXPECT_EQ(t.user + ":" + t.password, "u:p");

    t = makeHttpTarget("h.org:81/p", "proxy.lan:3128", "80");
    EXPECT_EQ(t.connectHost, "proxy.lan");
    EXPECT_EQ(t.connectPort, "3128");
    EXPECT_EQ(t.targetHost, "h.org");
    EXPECT_EQ(t.requestPath, "http://h.org:81/p");

    EXPECT_EQ(makeHttpTarget("http://h/", "proxy", "8000").connectPort, "8000");
    EXPECT_EQ(makeHttpTarget("http://h/", "proxy", "").connectPort, "80");

    t = makeHttpTarget("https://h.org/a", "", "80");
    EXPECT_TRUE(t.secure);
    EXPECT_EQ(t.connectPort, "443");
    EXPECT_EQ(t.url, "https://h.org/a");
    EXPECT_EQ(t.tunnel, "");
    t = makeHttpTarget("https://h.org:8443/a", "proxy.lan:3128", "80");
    EXPECT_EQ(t.connectHost + ":" + t.connectPort, "proxy.lan:3128");
    EXPECT_EQ(t.tunnel, "h.org:8443");
    EXPECT_EQ(makeHttpTarget("https://h.org/", "proxy", "").tunnel, "h.org:443");
}

TEST(HttpUrlTest, TunnelRequestAndTheProxysAnswer) {
    EXPECT_EQ(composeConnectRequest("h:443", "u", "p\r\nX: 1"),
              "CONNECT h:443 HTTP/1.0\r\nHost: h:443\r\n"
              "Proxy-Authorization: Basic dTpwWDogMQ==\r\n\r\n");
    EXPECT_EQ(composeConnectRequest("h:443", "", ""),
              "CONNECT h:443 HTTP/1.0\r\nHost: h:443\r\n\r\n");
    using Phase = TunnelReply::Phase;
    const struct {
        std::string answer;
        Phase phase;
        int status;
    } cases[] = {
        {"HTTP/1.0 200 Connection established\r\n", Phase::Incomplete, 0},
        {"HTTP/1.0 200 Connection established\r\nProxy-agent: x\r\n\r\n", Phase::Open, 200},
        {"HTTP/1.1 407 Proxy Authentication Required\n\n", Phase::Refused, 407},
        {"SSH-2.0-OpenSSH\r\n\r\n", Phase::Refused, 800},
        {"HTTP/1.0 2x0 odd\r\n\r\n", Phase::Refused, 800},
        {std::string(kMaxTunnelReplyBytes + 1, 'a'), Phase::TooLong, 0},
    };
    for (const auto& c : cases) {
        const TunnelReply reply = readTunnelReply(c.answer);
        EXPECT_EQ(reply.phase, c.phase) << c.answer.substr(0, 40);
        EXPECT_EQ(reply.status, c.status) << c.answer.substr(0, 40);
    }
}

TEST(HttpUrlTest, WhatGoesOnTheWire) {
    struct Case {
        std::string_view url;
        std::string_view proxy;
        std::string_view requestPath;
        std::string_view hostField;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"http://h/index.html#intro", "", "/index.html", "h"},
             {"http://h:8080/a b.html", "", "/a%20b.html", "h:8080"},
             {"http://h:80/a%20b.html?q=x y#f", "", "/a%20b.html?q=x%20y", "h"},
             {"http://h?q=1", "", "/?q=1", "h"},
             {"http://h#top", "", "/", "h"},
             {"http://h/\xc3\xa9.html", "", "/%C3%A9.html", "h"},
             {"http://h:8080/x#y", "proxy:3128", "http://h:8080/x", "h:8080"},
             {"http://h/a b#y", "proxy:3128", "http://h/a%20b", "h"},
             {"https://h:443/x", "", "/x", "h"},
             {"HTTPS://h:8443/x", "", "/x", "h:8443"},
             // Inside a tunnel the request is the server's own.
             {"https://h/a b", "proxy:3128", "/a%20b", "h"},
             {"http://[::1]:8080/x", "", "/x", "[::1]:8080"},
             {"http://[::1]/x", "[::2]:3128", "http://[::1]/x", "[::1]"},
         }) {
        const HttpTarget t = makeHttpTarget(c.url, c.proxy, "80");
        EXPECT_FALSE(t.connectHost.starts_with('[')) << c.url;
        EXPECT_EQ(t.requestPath, c.requestPath) << c.url;
        EXPECT_EQ(t.hostField, c.hostField) << c.url;
        EXPECT_EQ(t.url.find('#'), std::string::npos) << c.url;
    }
}

TEST(HttpUrlTest, RedirectsResolveAgainstTheCurrentUrl) {
    const std::string base = "http://h:81/a/b/c.html?q";
    const auto resolve = [&](std::string_view value) {
        return resolveHttpRedirect(base, value).value_or("<not followed>");
    };
    EXPECT_EQ(resolve("http://o/z"), "http://o/z");
    EXPECT_EQ(resolve("HTTP://O:82"), "http://O:82/");
    EXPECT_EQ(resolve("//cdn/x"), "http://cdn/x");
    EXPECT_EQ(resolve("/x/../y"), "http://h:81/y");
    EXPECT_EQ(resolve("d.html"), "http://h:81/a/b/d.html");
    EXPECT_EQ(resolve("./"), "http://h:81/a/b/");
    EXPECT_EQ(resolve("../d"), "http://h:81/a/d");
    EXPECT_EQ(resolve("../../../../d"), "http://h:81/d");
    EXPECT_EQ(resolve("?r"), "http://h:81/a/b/c.html?r");
    EXPECT_EQ(resolve(" x#frag "), "http://h:81/a/b/x");
    EXPECT_EQ(resolve("d?u=/../v"), "http://h:81/a/b/d?u=/../v");
    EXPECT_EQ(resolve("http://[::1]:82/x"), "http://[::1]:82/x");
    EXPECT_EQ(resolveHttpRedirect("http://[::1]:82/a/b", "c").value_or(""), "http://[::1]:82/a/c");
    for (const char* unfollowable :
         {"https://h/", "ftp://h/", "mailto:x@y", "", "#top", "http:f", "http://[::1]x:1/"}) {
        EXPECT_EQ(resolve(unfollowable), "<not followed>") << unfollowable;
    }
    EXPECT_EQ(resolveHttpRedirect(base, "HTTPS://h/x", true).value_or(""), "https://h/x");
    EXPECT_EQ(resolveHttpRedirect(base, "ftp://h/x", true).value_or(""), "");
    // A relative location stays on the scheme it came from.
    EXPECT_EQ(resolveHttpRedirect("https://h/a/b", "c").value_or(""), "https://h/a/c");
    EXPECT_EQ(resolveHttpRedirect("https://h/a/b", "//o/c").value_or(""), "https://o/c");
}

}  // namespace
}  // namespace quillharbor
