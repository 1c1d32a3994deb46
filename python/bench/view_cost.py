"""What a zero-copy view costs: making a numpy view of a stored array of
10^7 elements (240 MB), against copying the same elements out, in the same
run. Prints the best of many repetitions of each; asserts nothing.

    PYTHONPATH=build/default/python/module python3 python/bench/view_cost.py
"""
import sys
import timeit

import numpy as np

import geomutil

N = 10_000_000 if len(sys.argv) < 2 else int(sys.argv[1])

db = geomutil.Database()
db.make_dir_and_parents("/bench")
first = db.make_array("/bench/host", N)
first[:] = 1.0


def best(statement, number, repeat=15):
    return min(timeit.repeat(statement, number=number, repeat=repeat, globals=globals())) / number


view = best('db.array("/bench/host")', 2000)
lookup = best('db.type("/bench/host")', 2000)
copy = best("np.array(first)", 1, repeat=5)
print(f"elements: {N} ({24 * N / 1e6:.0f} MB)")
print(f"view (db.array):             {view * 1e6:8.2f} us")
print(f"  of which the path lookup:  {lookup * 1e6:8.2f} us (db.type on the same path)")
print(f"copy (np.array of the view): {copy * 1e6:8.0f} us")
print(f"copy / view:                 {copy / view:8.0f}")
