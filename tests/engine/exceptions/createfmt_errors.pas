var E: Exception;
begin
  E := Exception.CreateFmt('%d');
  E := Exception.CreateFmt('%d', 5);
  Exception.Message := 'x';
  E.Message := 5;
end.
// expect error: [Error] (3:18): Wrong number of parameters in call to 'CreateFmt'
// expect error: [Error] (4:34): Array constructor '[...]' expected
// expect error: [Error] (5:13): Record expected but Exception found
// expect error: [Error] (6:16): Type mismatch: expected string, found Integer
