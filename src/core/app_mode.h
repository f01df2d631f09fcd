#pragma once

// Where the salon's data lives. A process runs one mode, chosen at start: the local file of this
// computer, or the shared account's database on the product's server.
enum class AppMode { Local, SharedAccount };
