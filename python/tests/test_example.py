"""The Python example runs to its end and writes its picture."""
import os
import subprocess
import sys

import pytest

EXAMPLES = os.environ.get("GEOMUTIL_PYTHON_EXAMPLES")


@pytest.mark.skipif(not EXAMPLES, reason="GEOMUTIL_PYTHON_EXAMPLES names no example folder")
def test_rotor_stator_example_writes_its_png(tmp_path):
    pytest.importorskip("matplotlib")
    out = tmp_path / "rotor.png"
    run = subprocess.run([sys.executable, os.path.join(EXAMPLES, "rotor_stator.py"), str(out)],
                         capture_output=True, text=True, timeout=120)
    assert run.returncode == 0, run.stderr
    assert "rotor's cells are within" in run.stdout
    assert out.read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"
