"""The closing line of a test runner: its checks, passed and failed."""


class Report:
    """Counts the checks of a runner and prints the closing line."""

    def __init__(self):
        self.passed = 0
        self.failed = 0

    def check(self, name, problems):
        if problems:
            self.failed += 1
            print("FAIL " + name)
            for problem in problems:
                print("     " + problem)
        else:
            self.passed += 1
            print("ok   " + name)

    def finish(self):
        print("%d passed, %d failed" % (self.passed, self.failed))
        return 1 if self.failed or not self.passed else 0
