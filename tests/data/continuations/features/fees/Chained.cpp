// A page continuing database work on the UI thread, and text that only looks
// like a continuation.
void FeesPage::load()
{
    // m_db.run(&readFees).then(show) was the old way.
    const QString hint = u"call .then( with care"_s;
    await(onUi(m_db.run([](SqlConnection &c) { return c.query(R"(SELECT "(" FROM fees)"); }))
              .then(longJobThreads(), [](const Rows &rows) { return total(rows[0]); }),
          done, failed, this);
    onUi(m_db.run(&readFees))
        .then(whileAlive(this, [this](const Rows &rows) { show(rows, ')'); }))
        .onFailed(whileAlive(this, [this](const std::exception &e) { fail(e.what()); }));
}
