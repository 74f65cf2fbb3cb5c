{$R+}
var x: Integer;
begin
  x := 1;
end.
// expect hint: [Hint] (1:1): Directive '{$R+}' ignored
