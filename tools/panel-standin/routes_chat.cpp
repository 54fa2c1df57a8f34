// Stand-ins for the three customer-service chat services, so the chat pages
// run under test with local pages only:
//   GET /crisp/embed/          a Crisp embed page whose $crisp records
//                              every push and calls "session:loaded"
//   GET /chatwoot/packs/js/sdk.js  a Chatwoot SDK that records its calls
//                              and raises "chatwoot:ready"
//   GET /salesmartly/chat      a plain chat page
//   GET /chat/elsewhere        a page of "another site" (reached as
//                              localhost, the chats as 127.0.0.1)
// Each page also offers links to another site, a plain one and one that
// opens a new window, and a message box, as a chat's, holding the query's
// "draft" when it names one.

#include "standin.h"

namespace {

const char *const kChatLinks =
    "<p><a id=\"out\" href=\"#\">another site</a> <a id=\"blank\" target=\"_blank\" href=\"#\">new window</a></p>\n"
    "<textarea id=\"message\" aria-label=\"Message\" rows=\"4\" cols=\"40\"></textarea>\n"
    "<script>\n"
    "  var elsewhere = 'http://localhost:' + location.port + '/chat/elsewhere';\n"
    "  document.getElementById('out').href = elsewhere;\n"
    "  document.getElementById('blank').href = elsewhere + '?window=1';\n"
    "  var draft = new URLSearchParams(location.search).get('draft');\n"
    "  if (draft !== null) document.getElementById('message').value = draft;\n"
    "</script>\n";

StandinReply chatPage(const QByteArray &title, const QByteArray &script)
{
    const QByteArray html = "<!doctype html>\n<html><head><meta charset=\"utf-8\"><title>" + title
                            + "</title></head>\n<body style=\"font: 14px sans-serif\">\n<h1>" + title + "</h1>\n"
                            + kChatLinks + "<script>\n" + script + "</script>\n</body></html>\n";
    return StandinReply::text(html, "text/html; charset=utf-8");
}

StandinReply crispEmbed(const StandinRequest &, Standin &)
{
    return chatPage("crisp", "window.__crispPushes = [];\n"
                             "window.$crisp = {push: function (item) {\n"
                             "  window.__crispPushes.push(item);\n"
                             "  if (item[0] === 'on' && item[1] === 'session:loaded') setTimeout(item[2], 0);\n"
                             "}};\n");
}

StandinReply chatwootSdk(const StandinRequest &, Standin &)
{
    const QByteArray js = "window.__chatwootCalls = [];\n"
                          "window.chatwootSDK = {run: function (options) {\n"
                          "  window.__chatwootCalls.push(['run', options]);\n"
                          "  window.$chatwoot = {\n"
                          "    setUser: function (id, user) { window.__chatwootCalls.push(['setUser', id, user]); },\n"
                          "    setCustomAttributes: function (a) { window.__chatwootCalls.push(['attributes', a]); },\n"
                          "    toggle: function (s) { window.__chatwootCalls.push(['toggle', s]); }\n"
                          "  };\n"
                          "  setTimeout(function () { window.dispatchEvent(new Event('chatwoot:ready')); }, 0);\n"
                          "}};\n";
    return StandinReply::text(js, "application/javascript");
}

StandinReply salesmartlyChat(const StandinRequest &, Standin &)
{
    return chatPage("salesmartly", "document.title = 'salesmartly ' + navigator.userAgent;\n");
}

StandinReply elsewhere(const StandinRequest &, Standin &)
{
    return chatPage("elsewhere", "");
}

} // namespace

void addChatRoutes(Router &router)
{
    router.add("GET", "/crisp/embed/", crispEmbed);
    router.add("GET", "/chatwoot/packs/js/sdk.js", chatwootSdk);
    router.add("GET", "/salesmartly/chat", salesmartlyChat);
    router.add("GET", "/chat/elsewhere", elsewhere);
}
