// Dynamic and static arrays passed to var open array parameters: the routine
// changes the caller's elements.
type TRow = array [1..4] of Integer;
var D: array of Integer; S: TRow; W: array [0..2] of string; i: Integer; line: string;

procedure Fill(var A: array of Integer; first: Integer);
var i: Integer;
begin
  for i := Low(A) to High(A) do A[i] := first + i;
end;

procedure Names(var A: array of string);
var i: Integer;
begin
  for i := 0 to High(A) do A[i] := A[i] + Chr(Ord('a') + i);
end;

procedure Clear(out A: array of Integer);
var i: Integer;
begin
  for i := 0 to High(A) do A[i] := 0;
end;

procedure Twice(var A: array of Integer);
begin
  Fill(A, 100);  // passed on
  A[0] := A[0] * 2;
end;

function Show(const A: array of Integer): string;
var i: Integer;
begin
  Result := '';
  for i := 0 to High(A) do Result := Result + ' ' + IntToStr(A[i]);
end;

begin
  SetLength(D, 3);
  Fill(D, 10);
  Write('dynamic' + Show(D));
  Fill(S, 20);
  Write('static' + Show(S));
  Twice(S);
  Write('passed on' + Show(S));
  Names(W);
  Names(W);
  line := '';
  for i := 0 to 2 do line := line + ' ' + W[i];
  Write('strings' + line);
  Clear(D);
  Write('out' + Show(D));
  SetLength(D, 0);
  Fill(D, 1);
  Write('empty' + Show(D));
end.
// expect: dynamic 10 11 12
// expect: static 20 21 22 23
// expect: passed on 200 101 102 103
// expect: strings aa bb cc
// expect: out 0 0 0
// expect: empty
