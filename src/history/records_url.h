#pragma once

#include <string>

#include "platform/sql_connection.h"

namespace qs {

// Reads where a shop keeps its shared records, in the forms libpq and shops use:
//
//   postgresql://USER@HOST/DB
//   postgresql://USER:PASSWORD@HOST:PORT/DB          (also [::1] for an IPv6 address)
//   postgresql://USER@/DB?host=/var/run/postgresql   (the server's socket folder)
//   postgresql://USER@%2Fvar%2Frun%2Fpostgresql/DB   (the same, written into the host)
//
// "postgres://" is the same. The parameters known are host, port, connect_timeout (seconds,
// 1 to 300) and sslmode; '%' escapes are decoded in every part. Anything else is refused
// with `error` saying what is wrong, so a mistyped address never silently means another one.
bool ParseRecordsUrl(const std::string& url, SqlTarget& target, std::string& error);

// The target as a URL without its password, for messages and for telling servers apart.
std::string RecordsTargetText(const SqlTarget& target);

}  // namespace qs
