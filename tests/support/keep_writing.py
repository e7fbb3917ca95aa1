"""Commits a small write to an SQLite file about every millisecond, as a
second program on the same records would, until its standard input closes.

Prints "ready" once the first write is committed and, at the end, the number
of commits. A failed commit ends it with status 1 and SQLite's message on
standard error. Usage: keep_writing.py DATABASE_FILE
"""
import select
import sqlite3
import sys

# The other side may hold the write lock for as long as its transaction
# takes (slowly, under sanitizers); this writer waits for it.
connection = sqlite3.connect(sys.argv[1], timeout=600, isolation_level=None)
commits = 0


def commit():
    connection.execute("BEGIN IMMEDIATE")
    # A restore replaces the whole file, this table with it.
    connection.execute("CREATE TABLE IF NOT EXISTS other_writer(n INTEGER)")
    connection.execute("INSERT INTO other_writer VALUES(?)", (commits,))
    connection.execute("COMMIT")


try:
    commit()
    commits = 1
    print("ready", flush=True)
    while not select.select([sys.stdin], [], [], 0.001)[0]:
        commit()
        commits += 1
except sqlite3.Error as error:
    print(error, file=sys.stderr, flush=True)
    sys.exit(1)
print(commits, flush=True)
