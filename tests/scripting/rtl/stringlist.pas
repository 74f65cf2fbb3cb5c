// TStrings and TStringList as plain lists: adding, inserting, deleting,
// moving, searching, objects by reference, copies, and the errors of bad indexes.
var L, M: TStringList; P: TStrings; A, B, C: TObject; i: Integer;

function All(S: TStrings): string;
var i: Integer;
begin
  Result := '[';
  for i := 0 to S.Count - 1 do
  begin
    if i > 0 then Result := Result + ',';
    Result := Result + S[i];
  end;
  Result := Result + ']';
end;

procedure Fails(const what: string; S: TStrings; Action: Integer);
begin
  try
    case Action of
      0: S[S.Count] := 'x';
      1: S.Delete(-1);
      2: S.Insert(S.Count + 1, 'x');
      3: S.Exchange(0, S.Count);
      4: S.Move(S.Count, 0);
      5: S.Objects[-2] := nil;
      6: Write(S.Names[S.Count]);
      7: S.Capacity := S.Count - 1;
      8: S.Capacity := 2000000000;
      9: S.AddStrings(nil);
    end;
    Write(what + ': no error');
  except
    on E: Exception do Write(what + ': ' + E.ClassName + ' ' + E.Message);
  end;
end;

procedure Check(const what: string; ok: Boolean);
begin
  if ok then Write(what + ': yes') else Write(what + ': no');
end;

begin
  L := TStringList.Create;
  Check('empty', (L.Count = 0) and (L.Text = '') and (L.CommaText = ''));
  Write(IntToStr(L.Add('one')) + IntToStr(L.Add('two')) + IntToStr(L.Add('three')));
  L.Insert(0, 'zero');
  L.Insert(L.Count, 'four');
  Write(All(L));
  L.Delete(2);
  L[0] := 'nil';
  L.Strings[1] := L.Strings[1] + '!';
  Write(All(L));
  L.Exchange(0, 3);
  Write(All(L));
  L.Move(0, 2);
  Write(All(L));
  L.Move(2, 0);
  L.Move(1, 1);
  Write(All(L));

  // plain lists search without case and find the first match
  L.Add('ONE!');
  Write(IntToStr(L.IndexOf('one!')) + ' ' + IntToStr(L.IndexOf('none')) + ' ' + IntToStr(L.IndexOf('')));
  L.CaseSensitive := True;
  Write(IntToStr(L.IndexOf('ONE!')) + ' ' + IntToStr(L.IndexOf('One!')));
  P := TStrings.Create;
  P.Add('Alpha'); P.Add('alpha');
  Write(P.ClassName + ' ' + IntToStr(P.IndexOf('ALPHA')));

  // errors leave the list as it was
  Fails('put past the end', L, 0);
  Fails('delete -1', L, 1);
  Fails('insert past the end', L, 2);
  Fails('exchange', L, 3);
  Fails('move', L, 4);
  Fails('objects', L, 5);
  Fails('names', L, 6);
  Fails('capacity below count', L, 7);
  Fails('capacity of billions', L, 8);
  Fails('add nil strings', L, 9);
  Write(All(L));
  try Write(L[5]); except on E: EStringListError do Write(E.Message); end;
  try Write(P[-1]); except on E: EStringListError do Write(E.Message); end;
  L.Capacity := 100;
  Write(IntToStr(L.Capacity));
  L.Clear;
  Write(IntToStr(L.Count) + ' ' + All(L));

  // objects are references: the list neither copies nor frees them
  A := TObject.Create; B := TStringList.Create; C := TObject.Create;
  L.AddObject('a', A);
  L.AddObject('b', B);
  L.Add('none');
  L.InsertObject(0, 'c', C);
  Write(IntToStr(L.IndexOfObject(B)) + ' ' + IntToStr(L.IndexOfObject(nil)) + ' ' + L.Objects[2].ClassName);
  Check('same object', (L.Objects[1] = A) and (L.Objects[3] = nil));
  L.Objects[3] := A;
  L.Exchange(0, 3);
  Check('objects travel', (L.Objects[0] = A) and (L.Objects[3] = C) and (L[3] = 'c'));
  TStringList(L.Objects[2]).Add('inner');
  Write(All(TStringList(L.Objects[2])));
  L.Delete(2);
  Write(IntToStr(TStringList(B).Count));
  C.Free;
  Write(IntToStr(L.IndexOfObject(A)));
  try
    Write(L.Objects[2].ClassName);
  except
    on E: Exception do Write('freed object: ' + E.ClassName + ' ' + E.Message);
  end;

  // AddStrings, Assign, Equals
  M := TStringList.Create;
  M.Add('x'); M.AddObject('y', A);
  M.AddStrings(M);
  Write(All(M));
  L.Assign(M);
  Check('assign copies objects', (L.Objects[1] = A) and (L.Objects[3] = A) and (L.Objects[0] = nil));
  Check('equal', L.Equals(M) and M.Equals(L) and not L.Equals(nil));
  L[0] := 'X';
  Check('equal after case change', L.Equals(M));
  P.Assign(L);
  L.Assign(L);
  Write(All(P) + ' ' + All(L));
  try
    L.Assign(TPersistent.Create);
  except
    on E: Exception do Write(E.ClassName + ' ' + E.Message);
  end;

  // BeginUpdate and EndUpdate only count
  L.BeginUpdate; L.BeginUpdate; L.EndUpdate;
  Write(IntToStr(L.UpdateCount));
  L.EndUpdate; L.EndUpdate;
  Write(IntToStr(L.UpdateCount));

  // OwnsObjects: Delete, Clear and Free free what the list owns
  M.Clear;
  M.OwnsObjects := True;
  A := TObject.Create; B := TObject.Create; C := TStringList.Create;
  M.AddObject('a', A); M.AddObject('b', B); M.AddObject('c', C);
  M.AddObject('self', M);
  M.Delete(0);
  try Write(A.ClassName); except on E: EAccessViolation do Write('A: ' + E.Message); end;
  Write(B.ClassName);
  M.Free;
  try Write(C.ClassName); except on E: EAccessViolation do Write('C: ' + E.Message); end;
  try M.Add('x'); except on E: EAccessViolation do Write('M: ' + E.Message); end;
  // two lists owning each other: clearing or refilling one frees both
  L := TStringList.Create; L.OwnsObjects := True;
  M := TStringList.Create; M.OwnsObjects := True;
  L.AddObject('m', M); M.AddObject('l', L);
  L.Text := 'new';
  try Write(M.Text); except on E: EAccessViolation do Write('M: ' + E.Message); end;
  try Write(L.Text); except on E: EAccessViolation do Write('L: ' + E.Message); end;
  L := TStringList.Create; L.OwnsObjects := True;
  M := TStringList.Create; M.OwnsObjects := True;
  L.AddObject('m', M); M.AddObject('l', L);
  M.Delete(0);
  try Write(L.Text); except on E: EAccessViolation do Write('L: ' + E.Message); end;

  // left unfreed on purpose (freed when the script is unloaded): lists with
  // objects, one owning a list that owns it back
  L := TStringList.Create;
  L.OwnsObjects := True;
  M := TStringList.Create;
  M.OwnsObjects := True;
  L.AddObject('m', M);
  M.AddObject('l', L);
  M.AddObject('o', TObject.Create);
  P.AddObject('p', TStringList.Create);
  P.Free;
  P.Add('after free');
end.
// expect: empty: yes
// expect: 012
// expect: [zero,one,two,three,four]
// expect: [nil,one!,three,four]
// expect: [four,one!,three,nil]
// expect: [one!,three,four,nil]
// expect: [four,one!,three,nil]
// expect: 1 -1 -1
// expect: 4 -1
// expect: TStrings 0
// expect: put past the end: EStringListError List index out of bounds (5)
// expect: delete -1: EStringListError List index out of bounds (-1)
// expect: insert past the end: EStringListError List index out of bounds (6)
// expect: exchange: EStringListError List index out of bounds (5)
// expect: move: EStringListError List index out of bounds (5)
// expect: objects: EStringListError List index out of bounds (-2)
// expect: names: EStringListError List index out of bounds (5)
// expect: capacity below count: EStringListError List capacity out of bounds (4)
// expect: capacity of billions: EListError Out of memory
// expect: add nil strings: EAccessViolation Access to a nil object
// expect: [four,one!,three,nil,ONE!]
// expect: List index out of bounds (5)
// expect: List index out of bounds (-1)
// expect: 100
// expect: 0 []
// expect: 2 3 TStringList
// expect: same object: yes
// expect: objects travel: yes
// expect: [inner]
// expect: 1
// expect: 0
// expect: freed object: EAccessViolation Access to a freed object
// expect: [x,y,x,y]
// expect: assign copies objects: yes
// expect: equal: yes
// expect: equal after case change: no
// expect: [X,y,x,y] [X,y,x,y]
// expect: EConvertError Cannot assign a TPersistent to a TStringList
// expect: 1
// expect: 0
// expect: A: Access to a freed object
// expect: TObject
// expect: C: Access to a freed object
// expect: M: Access to a freed object
// expect: M: Access to a freed object
// expect: L: Access to a freed object
// expect: L: Access to a freed object
// expect runtime error: Access to a freed object
