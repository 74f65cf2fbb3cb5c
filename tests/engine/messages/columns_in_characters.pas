var s: string; n: Integer;
begin
  s := 'ÜÜ'; n := 'x';
  { Größe } n := s;
end.
// expect error: [Error] (3:19): Type mismatch: expected Integer, found Char
// expect error: [Error] (4:18): Type mismatch: expected Integer, found string
