var n: Integer;// n := 'comment';begin  { two  lines } n := 'x';end.
// expect error: [Error] (5:16): Type mismatch: expected Integer, found Char
