#pragma once

// What a registry import run stored: rows added as new records and rows that
// updated a stored one. Plain value; any thread.
struct ImportResult {
    int added = 0;
    int updated = 0;
};
