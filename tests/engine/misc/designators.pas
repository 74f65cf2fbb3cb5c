program Designators;
type
  TRec = record n: Integer; s: string; tags: array[0..2] of string; end;
  TRecs = array of TRec;
var
  a: array[1..3] of Integer;
  r: TRec;
  rs: TRecs;
  i: Integer;
  m: array of array of Integer;
  p: procedure(x: Integer);
  cb: TScriptTimerCallback;

procedure Show(x: Integer);
begin
  Write('show ' + IntToStr(x));
end;

function Make(const s: string): TRec;
begin
  Result.n := Length(s);
  Result.s := s;
  Result.tags[1] := s + s;
end;

begin
  a[2] := 5;
  Inc(a[2]);
  Inc(a[2], 10);
  Dec(a[2], 2);
  Write(IntToStr(a[2]));
  r.n := 1;
  Inc(r.n);
  r.tags[0] := 'zero';
  r.s := r.tags[0] + '!';
  Write(IntToStr(r.n) + r.s);
  SetLength(rs, 3);
  for i := 0 to 2 do begin
    rs[i] := Make(StringOfChar('x', i + 1));
    rs[i].tags[2] := IntToStr(i);
  end;
  Write(rs[2].s + ' ' + rs[1].tags[1] + ' ' + rs[0].tags[2] + ' ' + IntToStr(rs[2].n));
  with rs[1] do begin
    n := n * 10;
    s := s + '?';
  end;
  Write(IntToStr(rs[1].n) + rs[1].s);
  rs[0] := rs[2];
  rs[2].s := 'changed';
  Write(rs[0].s);
  SetLength(m, 2);
  SetLength(m[1], 3);
  m[1][2] := 7;
  m[1, 1] := 3;
  Write(IntToStr(m[1][2] + m[1, 1]) + ' ' + IntToStr(Length(m[0])));
  p := Show;
  p(3);
  p := nil;
  if not Assigned(p) then Write('unassigned');
  cb := nil;
  try
    cb;
  except
    on E: Exception do Write(E.Message);
  end;
  (* a block comment *) { another }
  Write(Copy(Make('abc').s, 2, 1));
end.
// expect: 14
// expect: 2zero!
// expect: xxx xxxx 0 3
// expect: 20xx?
// expect: xxx
// expect: 10 0
// expect: show 3
// expect: unassigned
// expect: Call of an unassigned procedure variable
// expect: b
