#pragma once

class SqlConnection;

// A small made-up school to look at the pages with: the school row, a
// principal signed in on this machine (no cloud), and a few dozen families,
// students and staff with Devanagari names. Every value is fixed, so two
// runs give the same pictures. A subsystem that adds pages adds its rows in
// a function of its own here and calls it from seed(). Runs on the database
// worker, inside the caller's transaction.
namespace DemoSchool {

void seed(SqlConnection &connection);

// Each area's demo rows, in files of their own (Demo<Area>.cpp).
void seedDues(SqlConnection &connection);
void seedReceipts(SqlConnection &connection);
void seedCollection(SqlConnection &connection);
void seedMarks(SqlConnection &connection);
void seedDocuments(SqlConnection &connection);
void seedOtherIncome(SqlConnection &connection);
void seedStatement(SqlConnection &connection);
void seedPayroll(SqlConnection &connection);
void seedSetAside(SqlConnection &connection);
// Class 1 A at a real size, with marks, results and bills: after the others.
void seedRealClass(SqlConnection &connection);

} // namespace DemoSchool
