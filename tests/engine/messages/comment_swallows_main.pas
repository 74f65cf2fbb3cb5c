var x: Integer;
// the last line is a comment begin end.
// expect error: [Error] (4:1): 'begin' expected but end of file found
