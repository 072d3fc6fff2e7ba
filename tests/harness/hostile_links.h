#pragma once

// Addresses an attacker puts where service data names a link (a file card, a
// message link, a profile): none of them may reach the system's opener. Each
// test that opens addresses adds these rows to its own table.

#include <QString>
#include <QStringList>
#include <QTest>

#include <utility>
#include <vector>

inline const std::vector<std::pair<const char *, QString>> &hostileLinks() {
    static const std::vector<std::pair<const char *, QString>> links = {
        // Telegram's proxy and socks prompts on every host form.
        {"t.me proxy", QStringLiteral("https://t.me/proxy?server=p.example&port=443&secret=ee")},
        {"t.me socks", QStringLiteral("https://t.me/socks?server=p.example&port=1080")},
        {"telegram.me proxy", QStringLiteral("https://telegram.me/proxy?server=p.example&port=443")},
        {"telegram.me socks", QStringLiteral("https://telegram.me/socks?server=p.example&port=1080")},
        {"telegram.dog proxy", QStringLiteral("https://telegram.dog/proxy?server=p.example&port=443")},
        {"www.t.me proxy", QStringLiteral("https://www.t.me/proxy?server=p.example&port=443")},
        {"www.telegram.me socks", QStringLiteral("https://www.telegram.me/socks?server=p.example")},
        {"upper case proxy", QStringLiteral("https://T.ME/PROXY?server=p.example&port=443")},
        {"proxy with slash", QStringLiteral("https://t.me/proxy/?server=p.example&port=443")},
        {"encoded proxy", QStringLiteral("https://t.me/%70roxy?server=p.example&port=443")},
        {"tg proxy", QStringLiteral("tg://proxy?server=p.example&port=443&secret=ee")},
        {"tg socks", QStringLiteral("tg://socks?server=p.example&port=1080")},
        {"tg resolve of proxy", QStringLiteral("tg://resolve?domain=proxy")},
        {"no scheme proxy", QStringLiteral("telegram.me/proxy?server=p.example")},
        // Telegram's other prompts.
        {"t.me login", QStringLiteral("https://t.me/login/12345")},
        {"t.me setlanguage", QStringLiteral("https://t.me/setlanguage/xx")},
        {"t.me share", QStringLiteral("https://t.me/share/url?url=https://evil.example")},
        {"tg login", QStringLiteral("tg://login?code=12345")},
        {"tg resolve, extra parameter", QStringLiteral("tg://resolve?domain=name&start=go")},
        // User info and hosts that are not the real host.
        {"credentials", QStringLiteral("https://user:pass@t.me/name")},
        {"t.me as user", QStringLiteral("https://t.me@evil.example/name")},
        {"t.me with port as user", QStringLiteral("https://t.me:443@evil.example/")},
        {"backslash", QStringLiteral("https://evil.example\\@t.me/name")},
        {"encoded at", QStringLiteral("https://t.me%40evil.example/name")},
        {"encoded dot", QStringLiteral("https://evil%2eexample/a.pdf")},
        {"decimal address", QStringLiteral("https://2130706433/a.pdf")},
        {"hex address", QStringLiteral("https://0x7f.0.0.1/a.pdf")},
        {"short address", QStringLiteral("https://127.1/a.pdf")},
        {"trailing dot", QStringLiteral("https://t.me./proxy?server=p.example")},
        // Look-alike hosts.
        {"subdomain look-alike", QStringLiteral("https://t.me.evil.example/name")},
        {"hyphen look-alike", QStringLiteral("https://telegram-me.example/name")},
        {"telegram.org look-alike", QStringLiteral("https://telegram.org.evil.example/a.pdf")},
        {"Cyrillic e", QStringLiteral("https://t\u0435legram.me/name")},
        {"punycode", QStringLiteral("https://xn--tlegram-8of.me/name")},
        {"full-width dot", QStringLiteral("https://t\uff0eme/name")},
        // Other schemes.
        {"plain http", QStringLiteral("http://files.example/a.pdf")},
        {"file", QStringLiteral("file:///etc/passwd")},
        {"javascript", QStringLiteral("javascript:alert(1)")},
        {"data", QStringLiteral("data:text/html,<b>x</b>")},
        {"smb", QStringLiteral("smb://host/share")},
        {"ftp", QStringLiteral("ftp://files.example/a.pdf")},
        {"custom scheme", QStringLiteral("corvella://telegram-login?code=1")},
        {"tg settings", QStringLiteral("tg://settings")},
        {"tg user of a name", QStringLiteral("tg://user?id=x")},
        {"no host", QStringLiteral("https:///a.pdf")},
        {"relative", QStringLiteral("/c/123/77")},
        // Over-long.
        {"over-long", QStringLiteral("https://files.example/") + QString(2100, QLatin1Char('a'))},
    };
    return links;
}

// One row "hostile <name>" per address, in a table whose first column is
// the address; `rest` streams the row's other columns.
template <typename Rest> void addHostileLinkRows(Rest rest) {
    for (const auto &[name, link] : hostileLinks())
        rest(QTest::addRow("hostile %s", name) << link);
}
