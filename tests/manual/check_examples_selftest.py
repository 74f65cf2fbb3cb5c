#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The examples test's own rules, on small pages with known faults.

    check_examples_selftest.py TRELVANO_SCRIPT
"""

import os
import pathlib
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_examples  # noqa: E402

TOOL = None

HELLO = """procedure OnStart;
begin
  Write('a &lt; b &amp; c');
end;
"""


def page(*blocks):
    return "<html><body><main>\n" + "\n".join(blocks) + "\n</main></body></html>\n"


class ExamplesRules(unittest.TestCase):
    def failures(self, text, name="Page.html", databases=None):
        with tempfile.TemporaryDirectory() as folder:
            pathlib.Path(folder, name).write_text(text, encoding="utf-8")
            for file_name, content in (databases or {}).items():
                pathlib.Path(folder, "examples").mkdir(exist_ok=True)
                pathlib.Path(folder, "examples", file_name).write_text(content, encoding="utf-8")
            examples = check_examples.read_examples(folder)
            return examples, [f for e in examples for f in check_examples.check(TOOL, e)]

    def test_matching_output_passes_with_entities_decoded(self):
        examples, failures = self.failures(page(f'<pre class="example">{HELLO}</pre>',
                                                '<pre class="output">a &lt; b &amp; c\n</pre>'))
        self.assertEqual(len(examples), 1)
        self.assertEqual(examples[0].output, "a < b & c\n")
        self.assertEqual(failures, [])

    def test_wrong_output_names_page_and_first_line(self):
        _, failures = self.failures(page(f'<pre class="example">{HELLO}</pre>',
                                         '<pre class="output">something else</pre>'), "Demo.html")
        self.assertEqual(len(failures), 1)
        self.assertIn("Demo.html:", failures[0])
        self.assertIn("'procedure OnStart;'", failures[0])
        self.assertIn("something else", failures[0])

    def test_output_block_after_other_content_is_not_the_examples(self):
        examples, failures = self.failures(page(f'<pre class="example">{HELLO}</pre>', '<p>Then:</p>',
                                                '<pre class="output">something else</pre>'))
        self.assertIsNone(examples[0].output)
        self.assertEqual(failures, [])

    def test_example_that_does_not_compile_fails(self):
        _, failures = self.failures(page('<pre class="example">procedure OnStart;\nbegin\n  x := 1;\nend;\n</pre>'))
        self.assertEqual(len(failures), 1)
        self.assertIn("does not compile", failures[0])
        self.assertIn("Unknown identifier 'x'", failures[0])

    def test_compile_error_rule(self):
        bad = "procedure OnKey(var k: Char);\nbegin\nend;\n"
        messages = ("Compiling 'key.pas'\n[Error] (1:11): Header for 'OnKey' does not match.\n"
                    "Compile failed (1 error)\n")
        _, failures = self.failures(page(f'<pre class="example" data-compile="error" data-file="key.pas">{bad}</pre>',
                                         f'<pre class="output">{messages}</pre>'))
        self.assertEqual(failures, [])
        _, failures = self.failures(page(f'<pre class="example" data-compile="error">{HELLO}</pre>'))
        self.assertEqual(len(failures), 1)
        self.assertIn("should fail to compile", failures[0])

    def test_runtime_error_line_is_part_of_the_output(self):
        script = "procedure OnStart;\nvar z: Integer;\nbegin\n  z := 0;\n  Write(IntToStr(1 div z));\nend;\n"
        examples, failures = self.failures(page(f'<pre class="example" data-file="z.pas">{script}</pre>',
                                                '<pre class="output">never printed</pre>'))
        self.assertEqual(len(failures), 2)  # the exit code and the lines
        self.assertIn("ended with 3, expected 0", failures[0])
        self.assertIn("Runtime error: Division by zero (in 'z.pas'", failures[1])

    def test_run_words_reach_the_tool(self):
        script = ("procedure OnStart;\nvar m: TScriptMsg;\nbegin\n  m.id := $12;\n  SendMessage(m);\nend;\n"
                  "procedure OnMessage(msg: TScriptMsg);\nbegin\n  Write(IntToHex(msg.id, 2));\nend;\n")
        _, failures = self.failures(page(f'<pre class="example" data-run="--loopback">{script}</pre>',
                                         '<pre class="output">12</pre>'))
        self.assertEqual(failures, [])
        _, failures = self.failures(page(f'<pre class="example">{script}</pre>', '<pre class="output">12</pre>'))
        self.assertEqual(len(failures), 1)

    def test_database_reaches_both_commands_and_must_exist(self):
        database = 'VERSION ""\nBU_: E\nBO_ 256 Engine: 2 E\n SG_ Speed : 0|16@1+ (0.5,0) [0|0] "rpm" E\n'
        script = ("procedure OnStart;\nvar m: TScriptMsg;\nbegin\n  m := NewMessage('Engine');\n"
                  "  SetSignal(m, 'Speed', 12.5);\n  Write(FloatToStr(GetSignal(m, 'Speed')));\nend;\n")
        block = f'<pre class="example" data-db="e.dbc">{script}</pre>'
        _, failures = self.failures(page(block, '<pre class="output">12.5\n</pre>'), databases={"e.dbc": database})
        self.assertEqual(failures, [])
        # a literal name the database lacks is a compile error only with the database
        typo = block.replace("'Speed', 12.5", "'Sped', 12.5")
        _, failures = self.failures(page(typo), databases={"e.dbc": database})
        self.assertEqual(len(failures), 1)
        self.assertIn("unknown signal 'Sped'", failures[0])
        _, failures = self.failures(page(block.replace("e.dbc", "missing.dbc")), databases={"e.dbc": database})
        self.assertEqual(len(failures), 1)
        self.assertIn("data-db", failures[0])

    def test_file_name_must_be_a_plain_script_name(self):
        _, failures = self.failures(page(f'<pre class="example" data-file="../x.pas">{HELLO}</pre>'))
        self.assertEqual(len(failures), 1)
        self.assertIn("data-file", failures[0])


if __name__ == "__main__":
    TOOL = os.path.abspath(sys.argv.pop(1))
    unittest.main()
