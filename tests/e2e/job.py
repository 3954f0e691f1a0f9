#!/usr/bin/env python3
"""One end-to-end job: runs the named tests (modules, classes or single
tests) against the build that STASHLING_TARGET names, on the desk the
environment points to, and writes which passed, failed and were skipped.

    job.py RESULT.json NAME [NAME ...]"""

import json
import re
import sys
import unittest


def test_ids(suite):
    for item in suite:
        if isinstance(item, unittest.TestSuite):
            yield from test_ids(item)
        else:
            yield item.id()


def failed_ids(result):
    """The ids of the tests a run failed, a test with failing subtests once."""
    ids = []
    for test, _ in result.failures + result.errors:
        test = getattr(test, "test_case", test)  # a subtest names its test
        # A failed class or module set-up reads "setUpClass (module.Class)".
        test_id = re.sub(r"^\w+ \((.+)\)$", r"\1", test.id())
        if test_id not in ids:
            ids.append(test_id)
    ids += [t.id() for t in result.unexpectedSuccesses if t.id() not in ids]
    return ids


def main():
    result_path, names = sys.argv[1], sys.argv[2:]
    suite = unittest.defaultTestLoader.loadTestsFromNames(names)
    every = list(test_ids(suite))
    result = unittest.TextTestRunner(verbosity=2, stream=sys.stdout).run(suite)
    failed = failed_ids(result)
    # A failed class set-up fails each of its tests.
    for name in [f for f in failed if f not in every]:
        failed.remove(name)
        failed += [t for t in every if t.startswith(name + ".") and t not in failed]
    skipped = [t.id() for t, _ in result.skipped]
    passed = [t for t in every if t not in failed and t not in skipped]
    with open(result_path, "w") as f:
        json.dump({"passed": passed, "failed": failed, "skipped": skipped}, f)


if __name__ == "__main__":
    main()
