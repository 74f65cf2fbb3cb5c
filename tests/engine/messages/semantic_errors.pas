type TRec = record x: Integer; end;
var r: TRec; s: string; i: Integer;
procedure P(var v: Integer); begin v := 1; end;
begin
  r.y := 1;
  P(5);
  s := s + 1;
  i := 'a' * 2;
  i[1] := 2;
  P(s);
  Nothing(1);
  i := Length(5);
end.
// expect error: [Error] (5:5): Unknown record field 'y'
// expect error: [Error] (6:5): Variable required
// expect error: [Error] (7:12): Incompatible types: 'string' and 'Integer'
// expect error: [Error] (8:12): Incompatible types: 'Char' and 'Integer'
// expect error: [Error] (9:5): Array type required
// expect error: [Error] (10:5): Types of actual and formal var parameters must be identical
// expect error: [Error] (11:3): Unknown identifier 'Nothing'
// expect error: [Error] (12:15): Type mismatch: Length needs a string or an array
