// The text forms of a string list: Text with its line breaks, CommaText and
// DelimitedText with their quoting, name=value pairs.
var L: TStringList; i: Integer;

// control characters as #n
function Shown(const s: string): string;
var i: Integer;
begin
  Result := '';
  for i := 1 to Length(s) do
    if s[i] < ' ' then Result := Result + '#' + IntToStr(Ord(s[i]))
    else Result := Result + s[i];
end;

function All(S: TStrings): string;
var i: Integer;
begin
  Result := IntToStr(S.Count) + ' [';
  for i := 0 to S.Count - 1 do
  begin
    if i > 0 then Result := Result + '|';
    Result := Result + Shown(S[i]);
  end;
  Result := Result + ']';
end;

procedure SetText(const s: string);
begin
  L.Text := s;
  Write('text ' + Shown(s) + ' -> ' + All(L));
end;

procedure SetComma(const s: string);
begin
  L.CommaText := s;
  Write('comma ' + Shown(s) + ' -> ' + All(L));
end;

procedure SetDelimited(const s: string);
begin
  L.DelimitedText := s;
  Write('delimited ' + s + ' -> ' + All(L) + ' -> ' + L.DelimitedText);
end;

begin
  L := TStringList.Create;
  L.Add('one'); L.Add(''); L.Add('three');
  Write(Shown(L.Text) + ' ' + Shown(L.GetText));
  L.TrailingLineBreak := False;
  Write(Shown(L.Text));
  L.TrailingLineBreak := True;

  // reading text accepts CR LF, LF and CR; a last line break adds no line
  SetText('a'#13#10'b'#10'c'#13'd');
  SetText('a'#10);
  SetText('a'#10#10);
  SetText(#10);
  SetText('');
  SetText(#13#10#13#10);
  SetText('x'#10#13'y');
  SetText('x'#13#13'y'#13);
  SetText('  spaces kept  ');
  L.SetText('via SetText'#10'two');
  Write(All(L));

  // another LineBreak is written and read as it is
  L.LineBreak := '<br>';
  SetText('p<br>q'#10'r<br>');
  Write(Shown(L.Text));
  L.LineBreak := #10;

  // CommaText: quotes items with blanks, control characters, commas or quotes
  L.Clear;
  L.Add('plain'); L.Add('with space'); L.Add('a,b'); L.Add('say "hi"'); L.Add(''); L.Add('tab'#9); L.Add('semi;colon');
  Write(Shown(L.CommaText));
  L.Clear; L.Add('');
  Write(L.CommaText);
  L.Add('');
  Write(L.CommaText);

  SetComma('a, b ,"c d","e""f",,g,');
  SetComma('a b');
  SetComma('   ');
  SetComma('"unterminated, still one');
  SetComma('"x"y,z');
  SetComma(' ,');
  SetComma('a,'#9'b'#1'c');

  // DelimitedText follows Delimiter, QuoteChar and StrictDelimiter; CommaText does not
  L.Delimiter := ';';
  L.QuoteChar := '''';
  SetDelimited('a b;''c;d'';e,f;''it''''s''');
  Write(L.CommaText);
  L.StrictDelimiter := True;
  SetDelimited(' a b ;c,d; ;;''q;r''x');
  L.CommaText := 'x y,z';
  Write(All(L) + ' ' + L.CommaText + ' ' + L.DelimitedText);
  L.Delimiter := ',';
  L.QuoteChar := '"';
  L.StrictDelimiter := False;

  // name=value pairs
  L.CommaText := 'a=1,b=,c,=d,e=f=g,A=2';
  for i := 0 to L.Count - 1 do
    Write('[' + L.Names[i] + '] [' + L.ValueFromIndex[i] + ']');
  Write(L.Values['E'] + ' [' + L.Values['c'] + '] ' + L.Values['a'] + ' ' + L.Values['']);
  Write(IntToStr(L.IndexOfName('A')) + ' ' + IntToStr(L.IndexOfName('')) + ' ' + IntToStr(L.IndexOfName('c'))
    + ' [' + L.ValueFromIndex[L.IndexOfName('none')] + ']');
  L.Values['b'] := 'new';
  L.Values['z'] := 'last';
  L.Values['a'] := '';
  L.Values['nothing'] := '';
  Write(L.CommaText);
  L.ValueFromIndex[0] := 'B';
  L.ValueFromIndex[L.IndexOfName('none')] := 'v';
  L.ValueFromIndex[1] := '';
  Write(L.CommaText);
  L.CaseSensitive := True;
  Write(IntToStr(L.IndexOfName('A')) + ' ' + L.Values['E'] + '.');
  L.NameValueSeparator := ':';
  L.Text := 'host:example.org'#10'port:80'#10'a=b';
  Write(L.Names[0] + ' ' + L.Values['port'] + ' [' + L.Names[2] + ']');
  L.Values['port'] := '8080';
  L.AddPair('user', 'me').AddPair('empty', '');
  Write(L.CommaText);
  try
    Write(L.ValueFromIndex[5]);
  except
    on E: EStringListError do Write(E.Message);
  end;
  L.Free;
end.
// expect: one#10#10three#10 one#10#10three#10
// expect: one#10#10three
// expect: text a#13#10b#10c#13d -> 4 [a|b|c|d]
// expect: text a#10 -> 1 [a]
// expect: text a#10#10 -> 2 [a|]
// expect: text #10 -> 1 []
// expect: text  -> 0 []
// expect: text #13#10#13#10 -> 2 [|]
// expect: text x#10#13y -> 3 [x||y]
// expect: text x#13#13y#13 -> 3 [x||y]
// expect: text   spaces kept   -> 1 [  spaces kept  ]
// expect: 2 [via SetText|two]
// expect: text p<br>q#10r<br> -> 2 [p|q#10r]
// expect: p<br>q#10r<br>
// expect: plain,"with space","a,b","say ""hi""",,"tab#9",semi;colon
// expect: ""
// expect: ,
// expect: comma a, b ,"c d","e""f",,g, -> 7 [a|b|c d|e"f||g|]
// expect: comma a b -> 2 [a|b]
// expect: comma     -> 0 []
// expect: comma "unterminated, still one -> 1 [unterminated, still one]
// expect: comma "x"y,z -> 3 [x|y|z]
// expect: comma  , -> 2 [|]
// expect: comma a,#9b#1c -> 3 [a|b|c]
// expect: delimited a b;'c;d';e,f;'it''s' -> 5 [a|b|c;d|e,f|it's] -> a;b;'c;d';e,f;'it''s'
// expect: a,b,c;d,"e,f",it's
// expect: delimited  a b ;c,d; ;;'q;r'x -> 6 [ a b |c,d| ||q;r|x] ->  a b ;c,d; ;;'q;r';x
// expect: 3 [x|y|z] x,y,z x;y;z
// expect: [a] [1]
// expect: [b] []
// expect: [] []
// expect: [] [d]
// expect: [e] [f=g]
// expect: [A] [2]
// expect: f=g [] 1 d
// expect: 0 3 -1 []
// expect: b=new,c,=d,e=f=g,A=2,z=last
// expect: b=B,=d,e=f=g,A=2,z=last,=v
// expect: 3 .
// expect: host 80 []
// expect: host:example.org,port:8080,a=b,user:me,empty:
// expect: List index out of bounds (5)
