var n: Integer;
// a comment ending in CR LF
begin
  n := 'ä';
end.
// expect error: [Error] (4:8): Type mismatch: expected Integer, found string
